#!/usr/bin/env python3
"""Measures the drawing rule of src/: no file over 500 lines, no function over 80 lines, unless the
comment block above it (for a file: its first comment block) has a line starting "Long:" that says
why. Prints every piece over its limit, by room, and exits 1 when one has no reason.

    python3 tools/cizim_olc.py [room...]

Functions are found from the braces of clang-formatted code: a brace opened where a namespace,
class or nothing is open, after a header with parentheses, starts one (lambdas and blocks inside
count with the function they are in)."""
import pathlib
import re
import sys

DOSYA_SINIRI = 500
ISLEV_SINIRI = 80
KAP = re.compile(r"\b(namespace|class|struct|union|enum)\b|extern\s+\"C\"")
GEREKCE = re.compile(r"^\s*//\s*Long:")


def yorumsuz(satir):
    """The line without strings, characters and // comments, so that their braces do not count."""
    satir = re.sub(r'R"([^(]*)\((.*?)\)\1"', '""', satir)
    satir = re.sub(r'"(\\.|[^"\\])*"', '""', satir)
    satir = re.sub(r"'(\\.|[^'\\])*'", "''", satir)
    return satir.split("//", 1)[0]


def ustYorumGerekceli(satirlar, i):
    """Whether the comment block right above line i has a "Long:" line."""
    j = i - 1
    while j >= 0 and satirlar[j].strip().startswith("//"):
        if GEREKCE.match(satirlar[j]):
            return True
        j -= 1
    return False


def islevler(satirlar):
    """(name, first line, length) of every function of the file."""
    yigin = []  # kinds of the open braces: "kap", ("islev", start, name), "blok"
    bas = []  # text since the last ; { or } at container level, with its first line
    bas_satiri = None
    sonuc = []
    blok_yorum = False
    for no, ham in enumerate(satirlar):
        satir = ham
        if blok_yorum:
            if "*/" not in satir:
                continue
            satir = satir.split("*/", 1)[1]
            blok_yorum = False
        if "/*" in satir and "*/" not in satir.split("/*", 1)[1]:
            satir = satir.split("/*", 1)[0]
            blok_yorum = True
        satir = yorumsuz(satir)
        if satir.lstrip().startswith("#"):
            continue
        islevde = any(isinstance(k, tuple) for k in yigin)
        for c in satir:
            if c == "{":
                if islevde:
                    yigin.append("blok")
                    continue
                metin = "".join(bas)
                if KAP.search(metin) and "(" not in metin.split("{")[0].split(":")[0]:
                    yigin.append("kap")
                elif "(" in metin and not re.search(r"=\s*$", metin.strip()):
                    ad = re.findall(r"([~\w:]+)\s*\(", metin)
                    yigin.append(("islev", bas_satiri if bas_satiri is not None else no, ad[0] if ad else "?"))
                    islevde = True
                else:
                    yigin.append("blok")
                bas, bas_satiri = [], None
            elif c == "}":
                if yigin:
                    k = yigin.pop()
                    if isinstance(k, tuple):
                        sonuc.append((k[2], k[1] + 1, no - k[1] + 1))
                        islevde = False
                if not islevde:
                    bas, bas_satiri = [], None
            elif c == ";" and not islevde:
                bas, bas_satiri = [], None
            elif not islevde:
                if bas_satiri is None and not c.isspace():
                    bas_satiri = no
                bas.append(c)
        if not islevde:
            bas.append(" ")
    return sonuc


def main():
    kok = pathlib.Path(__file__).resolve().parent.parent / "src"
    odalar = sys.argv[1:] or sorted(p.name for p in kok.iterdir() if p.is_dir())
    gerekcesiz = 0
    for oda in odalar:
        for yol in sorted((kok / oda).rglob("*")):
            if yol.suffix not in (".cpp", ".hpp"):
                continue
            satirlar = yol.read_text(encoding="utf-8").splitlines()
            goreli = yol.relative_to(kok.parent)
            if len(satirlar) > DOSYA_SINIRI:
                ilk = next((i for i, s in enumerate(satirlar) if s.strip().startswith("//")), 0)
                gerekce = ustYorumGerekceli(satirlar, ilk + 1) or any(
                    GEREKCE.match(s) for s in satirlar[ilk : ilk + 20] if s.strip().startswith("//"))
                gerekcesiz += not gerekce
                print(f"{'ok ' if gerekce else 'FAZ'} dosya  {len(satirlar):5d} {goreli}")
            for ad, ilk, boy in islevler(satirlar):
                if boy > ISLEV_SINIRI:
                    gerekce = ustYorumGerekceli(satirlar, ilk - 1)
                    gerekcesiz += not gerekce
                    print(f"{'ok ' if gerekce else 'FAZ'} işlev  {boy:5d} {goreli}:{ilk} {ad}")
    print(f"gerekçesiz: {gerekcesiz}")
    return 1 if gerekcesiz else 0


if __name__ == "__main__":
    sys.exit(main())
