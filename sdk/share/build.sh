# The sample SDK's build action, run by the actions of its toolchains
# (descriptors made from sdk/toolchain.xml.in) as
#
#   /bin/sh build.sh make           <target words> <project> <configuration> <application id> <SDK root> <make options>
#   /bin/sh build.sh toolchain-file <target words> <file>
#
# "make" builds the project in its folder into <configuration>/<target>:
# with make (and the SDK's make include, vok.mk beside this script), or with
# CMake when the project has a CMakeLists.txt and no makefile of its own that
# includes vok.mk. "toolchain-file" writes the target's CMake toolchain file.
#
# The target words, in the order of the descriptors' inputs: the C compiler,
# C++ compiler, archiver, ranlib, strip, make and cmake; the toolchain's
# architecture, name, cross prefix and project type key; the target id; the
# rootstrap's sysroot, link flags, system name, system processor and
# emulator. A missing tag gives an empty word, so these always stand in
# their places; an argument the action lacks gives no word at all, so the
# count is checked.
set -f  # no word of ours is ever a pattern

what=$1 cc=$2 cxx=$3 ar=$4 ranlib=$5 strip=$6 make=$7 cmake=$8 arch=$9
shift 9
toolchain_name=$1 cross_compile=$2 type_key=$3 target=$4 sysroot=$5 root_ldflags=$6
system_name=$7 system_processor=$8 emulator=$9
shift 9

fail() {
    printf 'build.sh: %s\n' "$1" >&2
    exit 2
}

# A compiler launcher such as ccache or distcc, named by the user's
# environment (VOK_COMPILER_LAUNCHER, its words split at blanks): it runs
# each compile, the compiler's full path and arguments after its own words.
launcher=
for word in ${VOK_COMPILER_LAUNCHER-}; do
    launcher=${launcher:+$launcher }$word
done
if [ -n "$launcher" ]; then
    command -v "${launcher%% *}" >/dev/null ||
        fail "the compiler launcher \"${launcher%% *}\" (VOK_COMPILER_LAUNCHER) is not installed"
fi

# The compilers of every build, in this one place: make gets them as CC and
# CXX with the launcher in front, the CMake toolchain file as its compilers
# with the launcher in CMAKE_<LANG>_COMPILER_LAUNCHER.
cc_words=${launcher:+$launcher }$cc
cxx_words=${launcher:+$launcher }$cxx

project_type=${type_key##*.}
# Everything the sysroot needs, for compiling and for linking alike: a
# configure script links its tests with CFLAGS alone.
sdk_flags="--sysroot=$sysroot${root_ldflags:+ $root_ldflags}"

# cmake_quote TEXT: sets q to TEXT as one quoted CMake argument.
cmake_quote() {
    q= rest=$1
    while :; do
        case $rest in
        *[\\\"\$\;]*)
            head=${rest%%[\\\"\$\;]*}
            rest=${rest#"$head"}
            q=$q$head\\${rest%"${rest#?}"}
            rest=${rest#?}
            ;;
        *)
            q=\"$q$rest\"
            return
            ;;
        esac
    done
}

# toolchain_text: sets text to the target's CMake toolchain file.
toolchain_text() {
    nl='
'
    text="# CMake toolchain file of the target $target ($toolchain_name, $arch),$nl"
    text="$text# written by the SDK's build action.$nl"
    if [ -n "$system_name" ]; then
        cmake_quote "$system_name"
        text="${text}set(CMAKE_SYSTEM_NAME $q)$nl"
        cmake_quote "$system_processor"
        text="${text}set(CMAKE_SYSTEM_PROCESSOR $q)$nl"
    fi
    cmake_quote "$cc"
    text="${text}set(CMAKE_C_COMPILER $q)$nl"
    cmake_quote "$cxx"
    text="${text}set(CMAKE_CXX_COMPILER $q)$nl"
    if [ -n "$launcher" ]; then
        words=
        for word in $launcher; do
            cmake_quote "$word"
            words="$words $q"
        done
        text="${text}set(CMAKE_C_COMPILER_LAUNCHER$words)$nl"
        text="${text}set(CMAKE_CXX_COMPILER_LAUNCHER$words)$nl"
    fi
    cmake_quote "$ar"
    text="${text}set(CMAKE_AR $q CACHE FILEPATH \"Archiver\")$nl"
    cmake_quote "$ranlib"
    text="${text}set(CMAKE_RANLIB $q CACHE FILEPATH \"Ranlib\")$nl"
    cmake_quote "$strip"
    text="${text}set(CMAKE_STRIP $q CACHE FILEPATH \"Strip\")$nl"
    if [ "$sysroot" != / ]; then
        # The host's own root needs no sysroot: CMake would re-root every search.
        cmake_quote "$sysroot"
        text="${text}set(CMAKE_SYSROOT $q)$nl"
        text="${text}set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)$nl"
        for kind in LIBRARY INCLUDE PACKAGE; do
            text="${text}set(CMAKE_FIND_ROOT_PATH_MODE_$kind ONLY)$nl"
        done
    fi
    if [ -n "$root_ldflags" ]; then
        cmake_quote "$root_ldflags"
        for kind in EXE SHARED MODULE; do
            text="${text}set(CMAKE_${kind}_LINKER_FLAGS_INIT $q)$nl"
        done
    fi
    if [ -n "$emulator" ]; then
        words=
        for word in $emulator; do
            cmake_quote "$word"
            words="$words $q"
        done
        text="${text}set(CMAKE_CROSSCOMPILING_EMULATOR$words)$nl"
    fi
}

# write_toolchain_file FILE: writes the toolchain file there unless it
# already holds just that; changed is 1 when it wrote.
write_toolchain_file() {
    toolchain_text
    changed=0
    if [ -f "$1" ]; then
        printf '%s' "$text" >"$1.new" || fail "cannot write $1"
        if cmp -s "$1.new" "$1"; then
            rm -f "$1.new"
            return
        fi
        mv -f "$1.new" "$1" || fail "cannot write $1"
    else
        printf '%s' "$text" >"$1" || fail "cannot write $1"
    fi
    changed=1
}

if [ "$what" = toolchain-file ]; then
    [ $# -eq 1 ] || fail "toolchain-file needs the argument -file=<path>"
    if [ "$1" = - ]; then
        toolchain_text
        printf '%s' "$text"
        exit
    fi
    write_toolchain_file "$1"
    exit 0
fi

[ "$what" = make ] && [ $# -eq 5 ] ||
    fail "make needs the arguments -cliprojpath, -clibuildconfig, -cliappid, -clisdkpath and -options"
proj=$1 config=$2 appid=$3 sdk=$4 options=$5
cd "$proj" || exit 1
out=$config/$target
# The include knows two configurations; any other word (a mistyped
# "release", say) builds with the Debug flags, which the user should hear of.
case $config in
    Debug | Release) ;;
    *) printf 'build.sh: warning: the configuration "%s" is neither Debug nor Release: it builds with the Debug flags\n' "$config" >&2 ;;
esac

# The make options back into the words the user typed: vok_make joined them
# by the Windows argument rules (blanks separate, double quotes group, ""
# inside quotes is one quote, backslashes escape only a quote), so they are
# split by the same rules here; nothing evaluates them.
set --
rest=$options
while :; do
    rest=${rest#"${rest%%[! 	]*}"}
    [ -n "$rest" ] || break
    word= quoted=
    while [ -n "$rest" ]; do
        case $rest in
        \\*)
            run=${rest%%[!\\]*}
            rest=${rest#"$run"}
            case $rest in
            \"*)
                n=${#run}
                while [ "$n" -ge 2 ]; do
                    word=$word\\
                    n=$((n - 2))
                done
                if [ "$n" -eq 1 ]; then
                    word=$word\"
                    rest=${rest#?}
                fi
                ;;
            *) word=$word$run ;;
            esac
            ;;
        \"*)
            rest=${rest#?}
            if [ -z "$quoted" ]; then
                quoted=1
            else
                case $rest in
                \"*)
                    word=$word\"
                    rest=${rest#?}
                    ;;
                *) quoted= ;;
                esac
            fi
            ;;
        [\ \	]*)
            [ -n "$quoted" ] || break
            word=$word${rest%"${rest#?}"}
            rest=${rest#?}
            ;;
        *)
            chunk=${rest%%[\\\"\ \	]*}
            word=$word$chunk
            rest=${rest#"$chunk"}
            ;;
        esac
    done
    set -- "$@" "$word"
done

# A project built with CMake: one with a CMakeLists.txt, unless the makefile
# that make would read includes the SDK's make include.
uses_cmake() {
    [ -f CMakeLists.txt ] || return 1
    for makefile in GNUmakefile makefile Makefile; do
        [ -f "$makefile" ] || continue
        while IFS= read -r line || [ -n "$line" ]; do
            case $line in *VOK_MK*) return 1 ;; esac
        done <"$makefile"
        return 0
    done
    return 0
}

if uses_cmake; then
    mkdir -p "$out" || exit 1
    write_toolchain_file "$out/toolchain.cmake"
    if [ "$changed" = 1 ] || [ ! -f "$out/CMakeCache.txt" ]; then
        case $project_type in
        sharedLib) shared=ON ;;
        staticLib) shared=OFF ;;
        *) shared= ;;
        esac
        "$cmake" -S . -B "$out" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$PWD/$out/toolchain.cmake" \
            -DCMAKE_BUILD_TYPE="$config" -DCMAKE_MAKE_PROGRAM="$make" \
            ${shared:+-DBUILD_SHARED_LIBS=$shared} || exit
    fi
    cd "$out" || exit 1
    exec "$make" "$@"
fi

# The build's values reach make through its environment, where a makefile or
# a sub-make that sets one of them for itself keeps its own (make's command
# line would override them all the way down).
# make takes a blank in a file name for a separator unless it is escaped.
VOK_MK= rest=${0%/*}/vok.mk
while :; do
    case $rest in
    *' '*)
        VOK_MK="$VOK_MK${rest%%' '*}\\ "
        rest=${rest#*' '}
        ;;
    *)
        VOK_MK=$VOK_MK$rest
        break
        ;;
    esac
done
CC=$cc_words CXX=$cxx_words AR=$ar RANLIB=$ranlib STRIP=$strip CROSS_COMPILE=$cross_compile
SDK_CFLAGS=$sdk_flags SDK_LDFLAGS=$sdk_flags SYSROOT=$sysroot
BUILD_CONFIG=$config OUT=$out PROJECT_TYPE=$project_type ARCH=$arch APP_ID=$appid SDK_PATH=$sdk
export VOK_MK CC CXX AR RANLIB STRIP CROSS_COMPILE SDK_CFLAGS SDK_LDFLAGS SYSROOT \
    BUILD_CONFIG OUT PROJECT_TYPE ARCH APP_ID SDK_PATH
exec "$make" "$@"
