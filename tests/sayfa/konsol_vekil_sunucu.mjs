// Stand-in for the shell's console server, used until the real one is built.
// It serves src/resources/konsol.html with the placeholders filled and answers the
// operations with answers of the shell's shape, drawn from a real data folder and
// the vendor API stand-in. Only the component preparation is scripted.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import crypto from 'node:crypto';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { yerelZaman, damga, gunlukYaz, durumOku, durumYaz } from './dunya.mjs';

const burasi = path.dirname(fileURLToPath(import.meta.url));
export const SABLON = path.resolve(burasi, '../../src/resources/konsol.html');
const SURUM = '2.2.0';
const URUNLER = {
  nakro: { Kod: 'nakro', Ad: 'NAKRO', Aciklama: 'Market ve mağaza kasası', Kip: 'yerel', Renk: '#e21e26' },
  ravik: { Kod: 'ravik', Ad: 'RAVIK Kasa', Aciklama: 'Restoran, kafe ve mağaza satış noktası', Kip: 'bulut', Renk: '#e21e26' },
};
const CSP = "default-src 'self' 'unsafe-inline'; img-src 'self' data:";
const YETKISIZ = '{"ok":false,"mesaj":"Yetkisiz istek."}\n';

const hata = (mesaj) => ({ ok: false, mesaj });
const metin = (d) => (typeof d === 'string' ? d : '');

// Sorted keys and <, >, & escaped, as the shell writes its answers.
function jsonYaz(deger) {
  const sirala = (d) => (Array.isArray(d) ? d.map(sirala)
    : d && typeof d === 'object' ? Object.fromEntries(Object.keys(d).sort().map((k) => [k, sirala(d[k])])) : d);
  return JSON.stringify(sirala(deger)).replace(/</g, '\\u003c').replace(/>/g, '\\u003e').replace(/&/g, '\\u0026') + '\n';
}

export function sablonDoldur(sablon, degerler) {
  return sablon.replace(/\{\{(SURUM|KIP|URUN|ACIKLAMA|RENK|URUN_KOD)\}\}/g, (_, ad) => degerler[ad]);
}

function sonGunluk(klasor) {
  let adlar = [];
  try { adlar = fs.readdirSync(klasor).filter((a) => a.endsWith('.log')); } catch { /* none */ }
  adlar.sort();
  return adlar.length ? path.join(klasor, adlar.at(-1)) : '';
}

function kuyruk(yol, n = 120) {
  if (!yol) return '';
  let t;
  try { t = fs.readFileSync(yol, 'utf8'); } catch { return ''; }
  t = t.replace(/\n+$/, '');
  if (t === '') return '';
  return t.split('\n').slice(-n).join('\n');
}

// A plain placeholder icon when the build has not generated the real one.
function ikonUret(renk) {
  const boyut = 512;
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(renk.slice(i, i + 2), 16));
  const satirlar = Buffer.alloc(boyut * (boyut * 4 + 1));
  for (let y = 0; y < boyut; y++) {
    satirlar[y * (boyut * 4 + 1)] = 0;
    for (let x = 0; x < boyut; x++) {
      const o = y * (boyut * 4 + 1) + 1 + x * 4;
      const kx = Math.max(0, Math.abs(x - 255.5) - 146), ky = Math.max(0, Math.abs(y - 255.5) - 146);
      const icte = Math.hypot(kx, ky) <= 110;
      const uzak = Math.hypot(x - 255.5, y - 255.5);
      const halka = uzak > 96 && uzak < 140;
      const k = 1 - (y / boyut) * 0.35;
      satirlar[o] = halka ? 255 : r * k; satirlar[o + 1] = halka ? 255 : g * k; satirlar[o + 2] = halka ? 255 : b * k;
      satirlar[o + 3] = icte ? 255 : 0;
    }
  }
  const parca = (tur, veri) => {
    const uz = Buffer.alloc(4); uz.writeUInt32BE(veri.length);
    const tv = Buffer.concat([Buffer.from(tur), veri]);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(zlib.crc32(tv));
    return Buffer.concat([uz, tv, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(boyut, 0); ihdr.writeUInt32BE(boyut, 4); ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), parca('IHDR', ihdr),
    parca('IDAT', zlib.deflateSync(satirlar)), parca('IEND', Buffer.alloc(0))]);
}

function ikonBul(urun) {
  const uretilen = process.env.QUORVIN_BUILD_KLASORU && path.join(process.env.QUORVIN_BUILD_KLASORU, 'kaynaklar', 'ikon.png');
  try { return fs.readFileSync(uretilen); } catch { return ikonUret(urun.Renk); }
}

/**
 * ayar: veriKlasoru, sunucu (vendor API address), kip ("kurulum" | "servis"), urunKodu,
 * bilesenHazir, hazirliklar (one list of steps per preparation attempt; a step
 * {adim, yuzde} or a final {hata}), cihaz, isletim, bilgiGecikmesi (ms).
 */
export async function vekilKonsolBaslat(ayar) {
  const urun = URUNLER[ayar.urunKodu ?? 'nakro'];
  const veri = ayar.veriKlasoru;
  const kip = ayar.kip ?? 'kurulum';
  const jeton = crypto.randomBytes(18).toString('base64url');
  const ikon = ikonBul(urun);
  const configYolu = path.join(veri, 'config.php');
  const kurulu = () => fs.existsSync(configYolu);
  const hz = { calisiyor: false, adim: '', yuzde: 0, hata: '', tamam: false };
  const denemeler = [...(ayar.hazirliklar ?? [])];
  let adimlar = [];
  let bilesenHazir = ayar.bilesenHazir ?? true;
  let bitir;
  const tamamlandi = new Promise((r) => { bitir = r; });
  let hazirKapali = false;

  if (kip === 'servis') gunlukYaz(veri, 'servis ekranı açıldı');

  const servisAcik = () => metin(durumOku(veri).servis_bitis) > yerelZaman();

  async function api(yol, govde) {
    let yanit;
    try {
      yanit = await fetch(ayar.sunucu + yol, {
        method: 'POST', body: JSON.stringify(govde), signal: AbortSignal.timeout(25000),
        headers: { 'Content-Type': 'application/json', Accept: 'application/json', 'User-Agent': `QUORVIN-${urun.Kod.toUpperCase()}/${SURUM} (vekil)` },
      });
    } catch {
      return [null, 'İnternete ya da QUORVIN sunucusuna ulaşılamadı.'];
    }
    let d = null;
    try { d = JSON.parse(await yanit.text()); } catch { /* not JSON */ }
    if (!(d && typeof d === 'object' && !Array.isArray(d))) d = null;
    if (yanit.status === 503 || d?.bakim === true) return [null, 'Sunucu bakımda; program çevrimdışı çalışmaya devam eder.'];
    if (d) return [d, null];
    return [null, `Sunucudan beklenmeyen yanıt (HTTP ${yanit.status}).`];
  }

  const cihazBilgisi = () => ({ cihaz_adi: ayar.cihaz ?? os.hostname(), isletim: ayar.isletim ?? 'Linux x64', surum: SURUM, urun: urun.Kod });

  async function guncellemeDenetle() {
    const [c, h] = await api('/api/surum', cihazBilgisi());
    if (h) return [null, h];
    if (c.ok !== true) return [null, metin(c.mesaj)];
    const g = { var: c.guncelleme === true };
    for (const k of ['surum', 'baslik', 'notlar', 'mesaj', 'sha256']) if (metin(c[k])) g[k] = c[k];
    if (c.zorunlu === true) g.zorunlu = true;
    const d = durumOku(veri); d.son_guncelleme_denetim = yerelZaman(); durumYaz(veri, d);
    return [g, null];
  }

  // Each status read while a preparation runs moves it one scripted step on.
  function hazirlikIlerlet() {
    if (!hz.calisiyor) return;
    const adim = adimlar.shift();
    if (!adim) {
      Object.assign(hz, { calisiyor: false, tamam: true, adim: 'Bileşenler hazır', yuzde: 100 });
      bilesenHazir = true;
    } else if (adim.hata) {
      Object.assign(hz, { calisiyor: false, hata: adim.hata });
    } else {
      Object.assign(hz, { adim: adim.adim, yuzde: adim.yuzde });
    }
  }

  const girisGerekli = new Set(['kiosk', 'gunlukler', 'veri-aktar', 'vt-denetle']);

  const islemler = {
    async bilgi() {
      if (ayar.bilgiGecikmesi) await new Promise((r) => setTimeout(r, ayar.bilgiGecikmesi));
      hazirlikIlerlet();
      const d = durumOku(veri);
      return {
        ok: true, urun: urun.Ad, surum: SURUM, cihaz: ayar.cihaz ?? os.hostname(), isletim: ayar.isletim ?? 'Linux x64',
        kurulu: kurulu(), sunucu: ayar.sunucu, bilesen_hazir: bilesenHazir,
        hazirlik: { calisiyor: hz.calisiyor, adim: hz.adim, yuzde: hz.yuzde, hata: hz.hata },
        servis: servisAcik(), kiosk: typeof d.kiosk === 'boolean' ? d.kiosk : false,
      };
    },
    'bilesen-hazirla'() {
      if (!hz.calisiyor && !hz.tamam) {
        Object.assign(hz, { calisiyor: true, hata: '' });
        adimlar = [...(denemeler.shift() ?? [])];
      }
      return { ok: true };
    },
    baslat() {
      if (urun.Kip !== 'bulut' && !kurulu()) return hata('Kurulum tamamlanmadı.');
      if (!hazirKapali) { hazirKapali = true; bitir(true); }
      return { ok: true };
    },
    kiosk(a) {
      const acik = a.acik === true;
      const d = durumOku(veri); d.kiosk = acik; durumYaz(veri, d);
      return { ok: true, mesaj: acik ? 'Tam ekran (kiosk) açıldı.' : 'Tam ekran kapatıldı.' };
    },
    gunlukler() {
      const loglar = path.join(veri, 'depo', 'logs');
      return {
        ok: true,
        program: kuyruk(sonGunluk(path.join(veri, 'gunluk'))),
        php: kuyruk(path.join(loglar, 'php-hata.log')),
        uygulama: kuyruk(sonGunluk(loglar)),
      };
    },
    'firma-kur'(a) {
      if (kurulu()) return { ok: true, mesaj: 'Kurulum zaten yapılmış.' };
      const f = Object.fromEntries(['firma', 'ad', 'eposta', 'parola', 'telefon'].map((k) => [k, metin(a[k]).trim()]));
      if (!f.firma || !f.ad || !f.eposta.includes('@') || [...f.parola].length < 8) {
        return hata('Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.');
      }
      fs.writeFileSync(configYolu, `<?php\nreturn ['firma' => ${JSON.stringify(f.firma)}];\n`);
      return { ok: true, mesaj: 'Kurulum tamamlandı.' };
    },
    yedek() {
      if (!kurulu()) return hata('Kurulum yok.');
      return { ok: true, mesaj: 'Yedek alındı: ' + path.join(veri, 'yedekler', `${urun.Kod}-${damga()}.sqlite`) };
    },
    'vt-denetle'() {
      return { ok: true, mesaj: 'Veritabanı bütünlük denetimi: ok' };
    },
    'veri-aktar'(a) {
      const yol = metin(a.yol).trim().replace(/^"+|"+$/g, '');
      if (!yol) return hata('Eski veritabanı dosyasının yolunu yazın (ör. C:\\...\\dovel.sqlite).');
      if (!kurulu()) return hata('Önce firma kurulumunu tamamlayın; ardından eski veri aktarılır.');
      let bas;
      try {
        const fd = fs.openSync(yol, 'r'); bas = Buffer.alloc(16); fs.readSync(fd, bas, 0, 16, 0); fs.closeSync(fd);
      } catch (e) {
        return hata('Dosya açılamadı: ' + e.message);
      }
      if (bas.subarray(0, 15).toString('latin1') !== 'SQLite format 3') return hata('Seçilen dosya bir SQLite veritabanı değil.');
      const once = path.join(veri, 'yedekler', `aktarim-oncesi-${damga()}.sqlite`);
      gunlukYaz(veri, `SERVİS eski veri aktardı: ${yol} (önceki yedek ${once})`);
      return { ok: true, mesaj: `Eski veri aktarıldı. Önceki veri yedeklendi: ${once}\nVeritabanı bütünlük denetimi: ok` };
    },
    async 'servis-giris'(a) {
      const kod = metin(a.kod).trim().toUpperCase();
      const [c, h] = await api('/api/servis-dogrula', { kod });
      if (h) return hata(h);
      if (c.ok === true) {
        const d = durumOku(veri); d.servis_bitis = yerelZaman(new Date(Date.now() + 4 * 3600 * 1000)); durumYaz(veri, d);
        gunlukYaz(veri, 'SERVİS girişi açıldı');
      }
      return c;
    },
    'servis-cikis'() {
      const d = durumOku(veri); delete d.servis_bitis; durumYaz(veri, d);
      gunlukYaz(veri, 'SERVİS oturumu kapatıldı');
      return { ok: true, mesaj: 'Servis oturumu kapatıldı.' };
    },
    async 'guncelle-denetle'() {
      const [g, h] = await guncellemeDenetle();
      return h !== null ? hata(h) : { ok: true, guncelleme: g };
    },
    async 'guncelle-uygula'() {
      const [g, h] = await guncellemeDenetle();
      if (h !== null) return hata(h);
      if (!g.var) return hata('Program güncel.');
      let yanit;
      try {
        yanit = await fetch(ayar.sunucu + '/api/surum-indir', {
          method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ ...cihazBilgisi(), surum: g.surum }),
        });
      } catch {
        return hata('Güncelleme indirilemedi: bağlantı yok.');
      }
      if (yanit.status !== 200 || (yanit.headers.get('content-type') ?? '').includes('json')) {
        let d = {};
        try { d = JSON.parse(await yanit.text()); } catch { /* no keys */ }
        return hata('Güncelleme indirilemedi: ' + metin(d?.mesaj));
      }
      // The stand-in never starts an installer.
      return hata('İndirilen güncelleme doğrulanamadı (SHA-256 tutmadı).');
    },
  };

  async function islem(ad, alanlar) {
    const is = Object.hasOwn(islemler, ad) ? islemler[ad] : null;
    if (!is) return hata('Bilinmeyen işlem.');
    if (girisGerekli.has(ad) && !servisAcik()) return hata('Bu işlem için servis girişi gerekli.');
    return is(alanlar);
  }

  const sunucu = http.createServer(async (istek, yanit) => {
    yanit.setHeader('Cache-Control', 'no-store');
    yanit.setHeader('X-Frame-Options', 'DENY');
    const yol = new URL(istek.url, 'http://127.0.0.1').pathname;
    if (istek.method === 'GET') {
      if (yol === '/ikon.png') {
        yanit.writeHead(200, { 'Content-Type': 'image/png' });
        return yanit.end(ikon);
      }
      const sayfa = sablonDoldur(fs.readFileSync(ayar.sablon ?? SABLON, 'utf8'), {
        SURUM, KIP: yol.startsWith('/servis') ? 'servis' : kip,
        URUN: urun.Ad, ACIKLAMA: urun.Aciklama, RENK: urun.Renk, URUN_KOD: urun.Kod,
      });
      yanit.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Security-Policy': CSP });
      return yanit.end(sayfa);
    }
    if (istek.method !== 'POST' || istek.headers['x-jeton'] !== jeton) {
      yanit.writeHead(403, { 'Content-Type': 'text/plain; charset=utf-8', 'X-Content-Type-Options': 'nosniff' });
      return yanit.end(YETKISIZ);
    }
    const parcalar = [];
    let boy = 0;
    for await (const p of istek) { if (boy < 1048576) parcalar.push(p); boy += p.length; }
    let alanlar = {};
    try {
      const d = JSON.parse(Buffer.concat(parcalar).subarray(0, 1048576).toString('utf8'));
      if (d && typeof d === 'object' && !Array.isArray(d)) alanlar = d;
    } catch { /* runs with no fields */ }
    const cevap = await islem(yol.replace(/^\/+|\/+$/g, ''), alanlar);
    yanit.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
    yanit.end(jsonYaz(cevap));
  });
  await new Promise((tamam) => sunucu.listen(0, '127.0.0.1', tamam));
  // The token travels in the fragment, as the shell opens its console window.
  const adres = `http://127.0.0.1:${sunucu.address().port}/` + (kip === 'servis' ? 'servis' : '') + `#${jeton}`;
  return {
    adres,
    jeton,
    tamamlandi,
    kapat: () => new Promise((tamam) => { sunucu.closeAllConnections(); sunucu.close(tamam); }),
  };
}
