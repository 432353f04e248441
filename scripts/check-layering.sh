#!/usr/bin/env bash
# Checks the includes of every source file under the given source folder (source/ by default):
# - a file in the same folder is included by its bare name, any other by its path from source/
#   ("engine/kernel/Kernel.h"); nothing climbs out with "../";
# - each folder includes only the folders before it in the order common, script, engine,
#   processor, editor, apart from the one file through which the processor creates the editor;
# - common, script and engine include no JUCE.
# Prints one line per wrong include and fails when there is any.
set -u

root="${1:-$(dirname "$0")/../source}"
root="$(cd "$root" && pwd)" || exit 2

rank()
{
    case "$1" in
        common) echo 0 ;;
        script) echo 1 ;;
        engine) echo 2 ;;
        processor) echo 3 ;;
        editor) echo 4 ;;
        *) echo -1 ;;
    esac
}

editorCreator="processor/ProcessorCreateEditor.cpp"
faults=0

fault()
{
    echo "$1: $2"
    faults=$((faults + 1))
}

while IFS= read -r -d '' file; do
    relative="${file#"$root"/}"
    folder="${relative%%/*}"
    fileRank="$(rank "$folder")"
    directory="$(dirname "$file")"

    while IFS= read -r line; do
        number="${line%%:*}"
        include="${line#*:}"
        where="$relative:$number"

        case "$include" in
            \<juce_*)
                if [ "$fileRank" -ge 0 ] && [ "$fileRank" -le 2 ]; then
                    fault "$where" "$folder includes JUCE"
                fi
                continue ;;
            \<*) continue ;;
        esac

        path="${include#\"}"
        path="${path%\"}"

        case "$path" in
            ../* | ./* | */../* | */./*)
                fault "$where" "\"$path\" is not a path from source/"
                continue ;;
        esac

        if [[ "$path" != */* ]]; then
            [ -f "$directory/$path" ] || fault "$where" "\"$path\" is not in the file's own folder; name it by its path from source/"
            continue
        fi

        target="${path%%/*}"
        targetRank="$(rank "$target")"

        if [ "$targetRank" -lt 0 ] || [ ! -f "$root/$path" ]; then
            fault "$where" "\"$path\" is not a path from source/"
        elif [ "$(dirname "$root/$path")" = "$directory" ]; then
            fault "$where" "\"$path\" is in the file's own folder; include it by its bare name"
        elif [ "$targetRank" -gt "$fileRank" ] && [ "$relative" != "$editorCreator" ]; then
            fault "$where" "$folder may not include $target"
        fi
    done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]*"|<[^>]*>)' "$file" \
                 | sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:/')
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$faults" -gt 0 ]; then
    echo "$faults include(s) break the folder order or the include style"
    exit 1
fi
