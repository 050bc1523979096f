# Bash completion for vok_make and vok. The candidates come from the
# installation of the command being completed: its bin/vok answers
# "vok __complete <command> <words>...", one candidate a line.

# The bin/vok beside the command word as typed (a path, ~/..., or a name on PATH).
_vok_installation_vok() {
    local cmd=$1
    [[ $cmd == "~/"* ]] && cmd=$HOME/${cmd#"~/"}
    if [[ $cmd != */* ]]; then
        cmd=$(type -P -- "$cmd") || return 1
    fi
    REPLY=${cmd%/*}/vok
    [[ -x $REPLY ]]
}

# A word as the shell will pass it: quotes and backslashes removed, nothing
# expanded or run.
_vok_dequote() {
    local w=$1 out= c q=
    local i
    for ((i = 0; i < ${#w}; i++)); do
        c=${w:i:1}
        if [[ $q == "'" ]]; then
            [[ $c == "'" ]] && q= || out+=$c
        elif [[ $c == '\' ]]; then
            ((i++))
            out+=${w:i:1}
        elif [[ $q == '"' ]]; then
            [[ $c == '"' ]] && q= || out+=$c
        elif [[ $c == "'" || $c == '"' ]]; then
            q=$c
        else
            out+=$c
        fi
    done
    REPLY=$out
}

_vok_complete() {
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null; then
        # Keep "-options=..." and "a:b" whole.
        _get_comp_words_by_ref -n =: cur words cword
    else
        cur=${COMP_WORDS[COMP_CWORD]} words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
    fi
    _vok_installation_vok "${words[0]}" || return 0
    local vok=$REPLY
    local -a args=()
    local i
    for ((i = 1; i <= cword; i++)); do
        _vok_dequote "${words[i]}"
        args+=("$REPLY")
    done
    local quote=
    [[ $cur == \"* || $cur == \'* ]] && quote=${cur:0:1}
    local line
    COMPREPLY=()
    while IFS= read -r line; do
        if [[ $quote ]]; then
            COMPREPLY+=("$line")  # readline closes the open quote itself
        else
            COMPREPLY+=("$(printf '%q' "$line")")
        fi
    done < <("$vok" __complete "${words[0]##*/}" "${args[@]}" 2>/dev/null)
    # A "-key=" candidate of an action argument waits for its value.
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
}

complete -F _vok_complete vok_make vok
