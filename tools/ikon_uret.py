#!/usr/bin/env python3
"""Draws the product icons and the console icon and writes them as ICO and PNG.

Standard library only (zlib, struct): the build must not need an image tool.
Shapes are signed distance fields; a pixel's coverage comes from its distance
to the edge, which anti-aliases as well as heavy supersampling at a fraction
of the cost in pure Python.

  ikon_uret.py ico KOD CIKTI.ico        window icon group of one product
  ikon_uret.py konsol CIKTI.png         512x512 console icon
  ikon_uret.py png KOD BOYUT CIKTI.png  one product image (for looking at it)
"""
import argparse
import math
import os
import struct
import sys
import zlib

# Accent colour and glyph of each product.
URUNLER = {
    "ravik": {"renk": "#e21e26", "harf": "R"},
    "nakro": {"renk": "#e21e26", "harf": "N"},
    "dovel": {"renk": "#e21e26", "harf": "D"},
    "lunet": {"renk": "#0a0f1c", "harf": "L"},
}
AILE_RENGI = "#e21e26"
ICO_BOYUTLARI = (16, 24, 32, 48, 64, 128, 256)
KONSOL_BOYUTU = 512


def renkCoz(metin):
    metin = metin.lstrip("#")
    return tuple(int(metin[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def karistir(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def acik(renk, t):
    return karistir(renk, (1.0, 1.0, 1.0), t)


def koyu(renk, t):
    return karistir(renk, (0.0, 0.0, 0.0), t)


def kisitla(v, alt=0.0, ust=1.0):
    return alt if v < alt else ust if v > ust else v


# ---- distance fields (unit square, y grows downwards, negative inside) ------

def kutu(cx, cy, hx, hy):
    def d(x, y):
        dx = abs(x - cx) - hx
        dy = abs(y - cy) - hy
        if dx > 0 or dy > 0:
            return math.hypot(max(dx, 0.0), max(dy, 0.0))
        return max(dx, dy)
    return d


def yuvarlakKutu(cx, cy, hx, hy, solYaricap, sagYaricap):
    """Box whose left and right corners have their own radius."""
    def d(x, y):
        r = sagYaricap if x > cx else solYaricap
        qx = abs(x - cx) - hx + r
        qy = abs(y - cy) - hy + r
        if qx > 0 or qy > 0:
            return math.hypot(max(qx, 0.0), max(qy, 0.0)) - r
        return max(qx, qy) - r
    return d


def daire(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def cokgen(noktalar):
    n = len(noktalar)

    def d(x, y):
        vx, vy = noktalar[0]
        enYakin = (x - vx) ** 2 + (y - vy) ** 2
        isaret = 1.0
        j = n - 1
        for i in range(n):
            ix, iy = noktalar[i]
            jx, jy = noktalar[j]
            ex, ey = jx - ix, jy - iy
            wx, wy = x - ix, y - iy
            t = kisitla((wx * ex + wy * ey) / (ex * ex + ey * ey))
            bx, by = wx - ex * t, wy - ey * t
            enYakin = min(enYakin, bx * bx + by * by)
            c1, c2, c3 = y >= iy, y < jy, ex * wy > ey * wx
            if (c1 and c2 and c3) or not (c1 or c2 or c3):
                isaret = -isaret
            j = i
        return isaret * math.sqrt(enYakin)
    return d


def birlesim(*sekiller):
    return lambda x, y: min(s(x, y) for s in sekiller)


def fark(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


# ---- geometry of one image ---------------------------------------------------

class Izgara:
    """Snaps key coordinates to whole pixels on small images, so that stems and
    the plate's edge stay sharp instead of smearing over two pixels."""

    def __init__(self, boyut):
        self.boyut = boyut
        self.hizala = boyut <= 64

    def k(self, v):
        return round(v * self.boyut) / self.boyut if self.hizala else v

    def piksel(self, n):
        return n / self.boyut


def levha(iz):
    """The rounded square the glyph sits on: (distance field, top, bottom)."""
    bosluk = iz.piksel(max(1, round(iz.boyut / 24)))
    yari = 0.5 - bosluk
    yaricap = 0.44 * yari
    return yuvarlakKutu(0.5, 0.5, yari, yari, yaricap, yaricap), bosluk, 1.0 - bosluk


def harfOlcusu(iz):
    """Top, bottom and stroke width of the letters."""
    s = iz.boyut
    if s <= 16:
        ust, alt, cizgi = 3, 13, 2
    elif s <= 24:
        ust, alt, cizgi = 5, 19, 3
    elif s <= 32:
        ust, alt, cizgi = 7, 25, 3
    else:
        return iz.k(0.23), iz.k(0.77), iz.k(0.10)
    return iz.piksel(ust), iz.piksel(alt), iz.piksel(cizgi)


def capraz(x0, y0, x1, y1, cizgi):
    """A diagonal stroke from the top edge (x0..) to the bottom edge (..x1),
    cut flat by the two horizontals, `cizgi` thick across its direction."""
    dx, dy = x1 - x0, y1 - y0
    genislik = cizgi * math.hypot(dx, dy) / dy
    for _ in range(4):
        dx = x1 - x0 - genislik
        genislik = cizgi * math.hypot(dx, dy) / dy
    return cokgen([(x0, y0), (x0 + genislik, y0), (x1, y1), (x1 - genislik, y1)])


def harf(iz, hangisi):
    """Distance field and bounding box of a glyph, centred on the plate."""
    ust, alt, t = harfOlcusu(iz)
    h = alt - ust
    genislik = {"R": 0.74, "N": 0.76, "D": 0.76, "L": 0.58}[hangisi] * h
    # Optical centring: letters heavy on the left sit slightly right.
    kayma = {"R": 0.02, "N": 0.0, "D": 0.02, "L": 0.05}[hangisi] * h
    sol = iz.k(0.5 - genislik / 2 + kayma)
    sag = iz.k(sol + genislik)
    govde = kutu(sol + t / 2, (ust + alt) / 2, t / 2, h / 2)

    if hangisi == "L":
        ayak = kutu((sol + sag) / 2, alt - t / 2, (sag - sol) / 2, t / 2)
        sekil = birlesim(govde, ayak)
    elif hangisi == "N":
        sagGovde = kutu(sag - t / 2, (ust + alt) / 2, t / 2, h / 2)
        sekil = birlesim(govde, sagGovde, capraz(sol, ust, sag, alt, t * 1.08))
    elif hangisi == "D":
        r = 0.5 * (sag - sol)
        dis = yuvarlakKutu((sol + sag) / 2, (ust + alt) / 2, (sag - sol) / 2, h / 2, 0.0, r)
        ic = yuvarlakKutu((sol + sag) / 2, (ust + alt) / 2, (sag - sol) / 2 - t, h / 2 - t, 0.0, r - t)
        sekil = birlesim(govde, fark(dis, ic))
    elif hangisi == "R":
        kemerAlt = iz.k(ust + 0.58 * h)
        kemerH = kemerAlt - ust
        kemerSag = sag - 0.06 * h
        r = kemerH / 2
        orta = (ust + kemerAlt) / 2
        dis = yuvarlakKutu((sol + kemerSag) / 2, orta, (kemerSag - sol) / 2, kemerH / 2, 0.0, r)
        ic = yuvarlakKutu((sol + kemerSag) / 2, orta, (kemerSag - sol) / 2 - t, kemerH / 2 - t, 0.0, r - t)
        bacakBas = sol + 0.36 * h
        bacak = capraz(bacakBas, kemerAlt - t, sag, alt, t * 1.08)
        sekil = birlesim(govde, fark(dis, ic), bacak)
    else:
        raise ValueError(hangisi)
    return sekil, (sol, ust, sag, alt)


def cark(iz):
    """A gear: setup and service."""
    dis, govdeR, delik = 0.33, 0.25, 0.105
    dis, govdeR, delik = iz.k(0.5 + dis) - 0.5, iz.k(0.5 + govdeR) - 0.5, iz.k(0.5 + delik) - 0.5
    disSayisi = 8
    aralik = 2 * math.pi / disSayisi
    disUzun = (dis - govdeR) / 2 + 0.02
    govde = daire(0.5, 0.5, govdeR)
    dis1 = yuvarlakKutu(dis - disUzun, 0.0, disUzun, 0.06, 0.0, 0.02)

    def d(x, y):
        px, py = x - 0.5, y - 0.5
        a = math.atan2(py, px)
        a = (a + aralik / 2) % aralik - aralik / 2
        r = math.hypot(px, py)
        dd = min(govde(x, y), dis1(r * math.cos(a), r * math.sin(a)))
        return max(dd, delik - r)
    return d, (0.5 - dis, 0.5 - dis, 0.5 + dis, 0.5 + dis)


# ---- rendering ---------------------------------------------------------------

def ciz(boyut, zemin, sekilSec, nokta=None, kenarlik=False):
    """RGBA rows (bytes) of one image: plate in `zemin`, white glyph on it."""
    iz = Izgara(boyut)
    plaka, ustKenar, altKenar = levha(iz)
    sekil, (x0, y0, x1, y1) = sekilSec(iz)
    ustRenk, altRenk = acik(zemin, 0.10), koyu(zemin, 0.12)
    beyaz = (1.0, 1.0, 1.0)
    golge = boyut >= 48
    golgeKayma, golgeYumusak, golgeGuc = 0.012, 0.035, 0.22
    pay = 0.06 if golge else 0.0
    kenar = max(1.0, boyut / 128) / boyut
    noktaSekli = daire(*nokta[:3]) if nokta else None

    # Pixels in which the glyph (or its shadow) can show.
    gx0 = max(0, int((x0 - pay) * boyut) - 1)
    gx1 = min(boyut, int((x1 + pay) * boyut) + 2)
    gy0 = max(0, int((y0 - pay) * boyut) - 1)
    gy1 = min(boyut, int((y1 + pay + golgeKayma) * boyut) + 2)

    satirlar = []
    for j in range(boyut):
        y = (j + 0.5) / boyut
        renk0 = karistir(ustRenk, altRenk, kisitla((y - ustKenar) / (altKenar - ustKenar)))
        satir = bytearray(boyut * 4)
        for i in range(boyut):
            x = (i + 0.5) / boyut
            dp = plaka(x, y)
            a = kisitla(0.5 - dp * boyut)
            if a <= 0.0:
                continue
            r, g, b = renk0
            if kenarlik:
                # A faint rim keeps a dark plate visible on a dark taskbar.
                ic = kisitla(0.5 - (dp + kenar) * boyut)
                k = (a - ic) * 0.35
                r, g, b = r + (0.55 - r) * k, g + (0.62 - g) * k, b + (0.75 - b) * k
            if gx0 <= i < gx1 and gy0 <= j < gy1:
                if golge:
                    ds = sekil(x, y - golgeKayma)
                    s = kisitla(0.5 - ds / golgeYumusak) * golgeGuc
                    r, g, b = r * (1 - s), g * (1 - s), b * (1 - s)
                c = kisitla(0.5 - sekil(x, y) * boyut)
                if c > 0.0:
                    r, g, b = r + (1 - r) * c, g + (1 - g) * c, b + (1 - b) * c
            if noktaSekli is not None:
                c = kisitla(0.5 - noktaSekli(x, y) * boyut)
                if c > 0.0:
                    nr, ng, nb = nokta[3]
                    r, g, b = r + (nr - r) * c, g + (ng - g) * c, b + (nb - b) * c
            o = i * 4
            satir[o] = round(r * 255)
            satir[o + 1] = round(g * 255)
            satir[o + 2] = round(b * 255)
            satir[o + 3] = round(a * 255)
        satirlar.append(bytes(satir))
    return satirlar


def urunResmi(kod, boyut):
    urun = URUNLER[kod]
    zemin = renkCoz(urun["renk"])
    koyuZemin = sum(zemin) / 3 < 0.25
    nokta = None
    if urun["harf"] == "L":
        # Unread-mail dot in the family colour, top right of the letter.
        iz = Izgara(boyut)
        ust, alt, t = harfOlcusu(iz)
        _, (sol, _, sag, _) = harf(iz, "L")
        r = 0.62 * t
        if iz.hizala:
            # Whole-pixel radius on a pixel corner: a round dot, not a smudge.
            r = iz.piksel(max(1, round(r * boyut)))
        nokta = (iz.k(sag - r), iz.k(ust + r), r, renkCoz(AILE_RENGI))
    return ciz(boyut, zemin, lambda iz: harf(iz, urun["harf"]), nokta, kenarlik=koyuZemin)


def konsolResmi(boyut):
    return ciz(boyut, renkCoz("#2b3444"), cark, nokta=(0.5, 0.5, 0.055, renkCoz(AILE_RENGI)))


# ---- file formats ------------------------------------------------------------

def png(satirlar):
    yukseklik, genislik = len(satirlar), len(satirlar[0]) // 4

    def parca(tur, veri):
        return struct.pack(">I", len(veri)) + tur + veri + struct.pack(">I", zlib.crc32(tur + veri))

    ham = b"".join(b"\x00" + s for s in satirlar)
    ihdr = struct.pack(">IIBBBBB", genislik, yukseklik, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + parca(b"IHDR", ihdr)
            + parca(b"IDAT", zlib.compress(ham, 9)) + parca(b"IEND", b""))


def dib(satirlar):
    """32-bit bottom-up BGRA bitmap with its AND mask, as an ICO entry wants it."""
    yukseklik, genislik = len(satirlar), len(satirlar[0]) // 4
    maskeSatiri = (genislik + 31) // 32 * 4
    pikseller, maske = bytearray(), bytearray()
    for s in reversed(satirlar):
        for i in range(0, len(s), 4):
            pikseller += bytes((s[i + 2], s[i + 1], s[i], s[i + 3]))
        m = bytearray(maskeSatiri)
        for x in range(genislik):
            if s[x * 4 + 3] == 0:
                m[x >> 3] |= 0x80 >> (x & 7)
        maske += m
    baslik = struct.pack("<IiiHHIIiiII", 40, genislik, yukseklik * 2, 1, 32, 0,
                         len(pikseller) + len(maske), 0, 0, 0, 0)
    return baslik + bytes(pikseller) + bytes(maske)


def ico(resimler):
    """resimler: (size, encoded image) pairs, smallest first."""
    dizin = struct.pack("<HHH", 0, 1, len(resimler))
    konum = 6 + 16 * len(resimler)
    girdiler, veriler = b"", b""
    for boyut, veri in resimler:
        kenar = 0 if boyut >= 256 else boyut  # 0 stands for 256
        girdiler += struct.pack("<BBBBHHII", kenar, kenar, 0, 0, 1, 32, len(veri), konum)
        veriler += veri
        konum += len(veri)
    return dizin + girdiler + veriler


def urunIcosu(kod):
    resimler = []
    for boyut in ICO_BOYUTLARI:
        satirlar = urunResmi(kod, boyut)
        # The large image as PNG keeps the file small; old readers want DIBs below.
        resimler.append((boyut, png(satirlar) if boyut >= 256 else dib(satirlar)))
    return ico(resimler)


def yaz(yol, veri):
    # Through a temporary file: a half-written icon must never reach windres.
    os.makedirs(os.path.dirname(os.path.abspath(yol)), exist_ok=True)
    gecici = yol + ".yaziliyor"
    with open(gecici, "wb") as f:
        f.write(veri)
    os.replace(gecici, yol)


def main(argv):
    ayr = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    alt = ayr.add_subparsers(dest="komut", required=True)
    a = alt.add_parser("ico")
    a.add_argument("kod", choices=sorted(URUNLER))
    a.add_argument("cikti")
    a = alt.add_parser("konsol")
    a.add_argument("cikti")
    a = alt.add_parser("png")
    a.add_argument("kod", choices=sorted(URUNLER))
    a.add_argument("boyut", type=int)
    a.add_argument("cikti")
    arg = ayr.parse_args(argv)

    if arg.komut == "ico":
        yaz(arg.cikti, urunIcosu(arg.kod))
    elif arg.komut == "konsol":
        yaz(arg.cikti, png(konsolResmi(KONSOL_BOYUTU)))
    else:
        yaz(arg.cikti, png(urunResmi(arg.kod, arg.boyut)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
