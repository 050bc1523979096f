// SDK variable expansion: #{NAME} references in catalogue values, with the
// ids of the running action behind ROOTSTRAP, TOOLCHAIN and TARGET.
#ifndef CONFIG_EXPANSION_H
#define CONFIG_EXPANSION_H

// Ids of the running action, read by tag_checker; each keeps its own copy.
void set_target_id(const char* id);
void set_rootstrap_id(const char* id);
void set_toolchain_id(const char* id);
void free_target_id(void);
void free_rootstrap_id(void);
void free_toolchain_id(void);

// Fresh copy of tag with #{NAME} references expanded; NULL for NULL.
char* tag_checker(const char* tag);

#endif
