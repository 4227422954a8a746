#!/bin/bash
# Checks every C++ file under src/, tests/, bench/ and fuzz/ against the committed .clang-format.
#   check-format.sh CLANG_FORMAT SOURCE_DIR
set -u
clang_format=${1-}
source_dir=${2:?usage: check-format.sh CLANG_FORMAT SOURCE_DIR}
cd "$source_dir" || exit 1
if [[ -z $clang_format || $clang_format == *-NOTFOUND ]]; then
    echo "SKIP: clang-format is not installed (scripts/setup installs clang-format-14)" >&2
    [[ -n ${PELKO_REQUIRE_ALL_TESTS:-} ]] && exit 1
    exit 77
fi

mapfile -d '' files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [[ ${#files[@]} -eq 0 ]]; then
    echo "FAIL: no C++ files found under $source_dir" >&2
    exit 1
fi
if ! "$clang_format" --dry-run --Werror "${files[@]}"; then
    echo "FAIL: the files above differ from .clang-format; run: clang-format -i FILE" >&2
    exit 1
fi
echo "${#files[@]} files follow .clang-format"
