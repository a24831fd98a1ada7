#!/usr/bin/python3
"""Builds the updater's icon font: one symbol, the retry arrow at U+E805, from the project's own
drawing.

usage: make-icon-font.py <retry drawing svg> <output ttf>
"""
import sys

import fontforge


def main():
    drawing, output = sys.argv[1:3]
    font = fontforge.font()
    font.fontname = font.familyname = font.fullname = "UpshiftIcons"
    font.encoding = "UnicodeFull"
    font.em = 1000
    font.ascent = 800
    font.descent = 200
    glyph = font.createChar(0xE805, "retry")
    glyph.importOutlines(drawing)
    glyph.width = font.em
    glyph.correctDirection()
    font.generate(output)


if __name__ == "__main__":
    main()
