// Which texts may be target ids. Ownership: nothing is kept or handed out.
#ifndef TARGET_NAME_H
#define TARGET_NAME_H

// 1 when the id may name a new target: a letter first, then only letters,
// digits, '.', '_' and '-'; 0 otherwise (NULL included).
int is_valid_target_name(const char* target_id);
// 1 when the id is a plain file name that every supported OS accepts (no
// separator, wildcard, control character, "." or ".."); 0 otherwise.
int is_plain_file_name(const char* id);

#endif
