#!/usr/bin/env python3
# Writes core/uLetterRanges.inc: the code point ranges of Unicode's letters
# (general category L: Lu, Ll, Lt, Lm, Lo) outside ASCII, in the Unicode
# version of this Python. Run it from the repository root when that version
# should be taken up: tools/letter-ranges.py > core/uLetterRanges.inc
import sys
import unicodedata

ranges = []
for code in range(0x80, sys.maxunicode + 1):
    if unicodedata.category(chr(code)).startswith("L"):
        if ranges and ranges[-1][1] == code - 1:
            ranges[-1][1] = code
        else:
            ranges.append([code, code])

print(f"// The letters of Unicode {unicodedata.unidata_version} outside ASCII (general category L),")
print("// as ranges of code points in ascending order. Written by tools/letter-ranges.py.")
PER_LINE = 4
for start in range(0, len(ranges), PER_LINE):
    print(" ".join(f"{{0x{a:05X}, 0x{b:05X}}}," for a, b in ranges[start:start + PER_LINE]))
