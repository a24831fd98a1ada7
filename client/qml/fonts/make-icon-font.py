#!/usr/bin/python3
"""Builds the client's icon font: each letter of the table below gets one symbol, taken from the
Font Awesome font that Debian installs or, for the symbols no free font has, from the project's
own SVG drawings. The table is the one place to change a symbol.

usage: make-icon-font.py <font awesome ttf> <drawings folder> <output ttf>
"""
import os
import sys

import fontforge

# letter -> Font Awesome code point, or the file name of one of our drawings
SYMBOLS = {
    "a": "zelLogo.svg",      # zelLogo
    "b": 0xF007,             # user
    "c": 0xF234,             # addUser
    "d": 0xF084,             # key
    "e": 0xF090,             # login
    "f": 0xF021,             # refresh
    "g": 0xF01E,             # retry
    "h": 0xF105,             # angleRight
    "i": 0xF019,             # install
    "j": 0xF058,             # checkCircle
    "k": 0xF187,             # nothingInstalled
    "m": 0xF0EC,             # relocateAll
    "n": 0xF00C,             # check
    "o": 0xF017,             # clock
    "q": 0xF0A0,             # drive
    "u": 0xF141,             # ellipsis
    "v": 0xF0AA,             # update
    "w": 0xF04D,             # abort
    "x": 0xF00D,             # close
    "y": 0xF071,             # warning
    "z": 0xF08E,             # extLink
    "E": 0xF06E,             # eyeOpen
    "F": 0xF070,             # eyeClosed
    "I": 0xF0D7,             # caretDown
    "J": 0xF0D8,             # caretUp
    "K": 0xF0D9,             # caretLeft
    "L": 0xF0DA,             # caretRight
    "M": 0xF04B,             # play
    "N": 0xF04C,             # pause
    "O": 0xF009,             # cards
    "P": 0xF03A,             # list
    "Q": 0xF063,             # arrowDown
    "R": 0xF0C2,             # cloudFull
    "S": 0xF07B,             # folder
    "T": "player.svg",       # player
    "U": "playerRetina.svg", # playerRetina
    "V": 0xF28B,             # pauseCircle
    "W": 0xF057,             # abortCircle
    "X": 0xF002,             # magnifier
}


def main():
    source_path, drawings, output = sys.argv[1:4]
    source = fontforge.open(source_path)
    font = fontforge.font()
    font.fontname = font.familyname = font.fullname = "zelIconFont"
    font.encoding = "UnicodeFull"
    font.em = source.em
    font.ascent = source.ascent
    font.descent = source.descent
    font.copyright = source.copyright or ""
    for letter, symbol in SYMBOLS.items():
        glyph = font.createChar(ord(letter))
        if isinstance(symbol, int):
            source.selection.select(("unicode",), symbol)
            source.copy()
            font.selection.select(("unicode",), ord(letter))
            font.paste()
        else:
            glyph.importOutlines(os.path.join(drawings, symbol))
            glyph.width = font.em
        glyph.glyphname = "sym_" + letter
    font.generate(output)


if __name__ == "__main__":
    main()
