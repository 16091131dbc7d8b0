#!/usr/bin/python3
"""Writes the print fonts of the program: copies of the IPAex fonts in which no glyph is shared by
two characters (and the tab has a glyph of its own).

The IPAex fonts draw, for example, 日 (U+65E5) and the Kangxi radical ⽇ (U+2F47) with one glyph, and
the ideographic space with the em-space glyph. A PDF writer that finds a glyph's character by
looking it up backwards in the font's character map then takes the lowest character, so text copied
out of a PDF (or found by a search) reads ⽇ where 日 was printed. In the copies every character gets
a glyph of its own (an exact copy of the shared outline), so the way back is always the way in.

The copies are derived programs under the IPA Font License: they carry a name of their own, which
does not contain the original's name, and the licence travels beside them. To go back to the
original fonts, delete the copies: the program then uses the installed fonts.

usage: make_print_font.py SOURCE.ttf DEST.ttf "Family name"
"""
import copy
import sys
from collections import defaultdict

from fontTools.ttLib import TTFont


def unshare(font):
    cmap = font.getBestCmap()
    by_glyph = defaultdict(list)
    for code, name in cmap.items():
        by_glyph[name].append(code)

    order = list(font.getGlyphOrder())
    glyf = font['glyf']
    hmtx = font['hmtx'].metrics
    vmtx = font['vmtx'].metrics if 'vmtx' in font else None
    remap = {}
    for name, codes in by_glyph.items():
        if len(codes) < 2:
            continue
        # The character most texts mean keeps the original glyph: an ideograph over a radical, a
        # compatibility form or a space look-alike; otherwise the lowest code point.
        codes.sort(key=lambda c: (not (0x3400 <= c <= 0x9FFF or 0x20000 <= c <= 0x2FFFF)
                                  or 0x2F800 <= c <= 0x2FA1F, c))
        for code in codes[1:]:
            new_name = 'uni%04X.own' % code
            glyf.glyphs[new_name] = copy.deepcopy(glyf[name])
            hmtx[new_name] = hmtx[name]
            if vmtx is not None and name in vmtx:
                vmtx[new_name] = vmtx[name]
            order.append(new_name)
            remap[code] = new_name
    # The tab has no glyph in the fonts, and Qt then draws it with the blank's glyph, which makes the
    # blank's way back read as a tab. A glyph of its own (the blank's outline) keeps the blank a blank.
    space = cmap.get(0x20)
    if space is not None and 0x09 not in cmap:
        new_name = 'uni0009.own'
        glyf.glyphs[new_name] = copy.deepcopy(glyf[space])
        hmtx[new_name] = hmtx[space]
        if vmtx is not None and space in vmtx:
            vmtx[new_name] = vmtx[space]
        order.append(new_name)
        remap[0x09] = new_name
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    for table in font['cmap'].tables:
        if not hasattr(table, 'cmap') or table.format == 14:
            continue
        for code, new_name in remap.items():
            if code in table.cmap or (code == 0x09 and table.isUnicode()):
                table.cmap[code] = new_name
    return len(remap)


def rename(font, family):
    postscript = family.replace(' ', '')
    for record in font['name'].names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID == 4:
            record.string = family
        elif record.nameID == 3:
            record.string = postscript + '-Regular'
        elif record.nameID == 6:
            record.string = postscript
        elif record.nameID in (17,):
            record.string = 'Regular'


def main():
    source, dest, family = sys.argv[1:4]
    font = TTFont(source)
    count = unshare(font)
    rename(font, family)
    font.save(dest)
    print('%s: %d characters given glyphs of their own' % (dest, count))


if __name__ == '__main__':
    main()
