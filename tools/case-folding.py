#!/usr/bin/env python3
# Writes core/uCaseFolding.inc: the simple case folding of the letters outside
# ASCII (general category L, as in core/uLetterRanges.inc), in the Unicode
# version of this Python. Simple folding maps one code point to one code
# point: the full folding (str.casefold) where that is one code point, else
# the lower case (str.lower) where that is one, else the letter itself; so
# "ẞ" folds to "ß" and "ß" stays, never "ss". Run it from the repository root
# with the same Python as tools/letter-ranges.py:
# tools/case-folding.py > core/uCaseFolding.inc
import sys
import unicodedata


def folded(code):
    for form in (chr(code).casefold(), chr(code).lower()):
        if len(form) == 1:
            return ord(form)
    return code


# Runs of letters that fold by the same offset, one or two code points apart
# (Latin and Cyrillic extensions pair each capital with the next code point).
runs = []
for code in range(0x80, sys.maxunicode + 1):
    if not unicodedata.category(chr(code)).startswith("L") or folded(code) == code:
        continue
    offset = folded(code) - code
    if runs and runs[-1][2] == offset:
        first, last, _, step = runs[-1]
        if code - last == step or (first == last and code - last == 2):
            runs[-1][1], runs[-1][3] = code, code - last
            continue
    runs.append([code, code, offset, 1])

print(f"// The simple case folding of the letters of Unicode {unicodedata.unidata_version} outside ASCII,")
print("// as runs {first, last, offset, step} in ascending order: every step-th code point")
print("// from first to last folds to itself plus offset. Written by tools/case-folding.py.")
PER_LINE = 3
for start in range(0, len(runs), PER_LINE):
    print(" ".join(f"{{0x{a:05X}, 0x{b:05X}, {d}, {s}}}," for a, b, d, s in runs[start:start + PER_LINE]))
