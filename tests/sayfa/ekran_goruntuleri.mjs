// Renders the console for the docs: node ekran_goruntuleri.mjs [folder]
// (default: the repository's docs/), from the real program of $QUORVIN_BUILD_KLASORU
// (default build/linux), as the page tests open it.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { konsolAc } from './konsol_sunucu.mjs';
import { tarayiciBaslat, MASAUSTU, DAR } from './yardimci.mjs';

const burasi = path.dirname(fileURLToPath(import.meta.url));
const hedef = path.resolve(process.argv[2] ?? path.join(burasi, '../../docs'));

const goruntuler = [
  {
    ad: 'konsol-kurulum', senaryo: { kip: 'kurulum' },
    hazirla: async (s) => {
      await s.locator('[data-s="1"]').waitFor();
      await s.fill('#firma', 'Yıldız Market');
      await s.fill('#ad', 'Ayşe Yılmaz');
      await s.fill('#eposta', 'ayse@yildizmarket.com.tr');
    },
  },
  {
    // The download under way: the Windows build's stepped preparation, run by the real console.
    ad: 'konsol-bilesenler',
    senaryo: { kip: 'kurulum', bilesenHazir: false, adimliHazirlik: true },
    hazirla: async (s) => { await s.waitForFunction(() => document.getElementById('cubuk').style.width === '54%', null, { timeout: 15000 }); },
  },
  {
    ad: 'konsol-servis', senaryo: { kip: 'servis', kurulu: true, servisAcik: true, api: { surum: { ok: true, guncelleme: true, surum: '2.3.0', baslik: 'Bahar sürümü', notlar: '- Hızlı satış ekranı\n- Yeni fiş tasarımı\n- Terazi bağlantısı düzeltmeleri', zorunlu: true } } },
    hazirla: async (s) => {
      await s.locator('#servisIslem').waitFor();
      await s.getByRole('tab', { name: 'Güncelleme', exact: true }).click();
      await s.getByRole('button', { name: 'Denetle', exact: true }).click();
      await s.locator('#gnUygula').waitFor();
    },
  },
];

const tarayici = await tarayiciBaslat();
try {
  for (const g of goruntuler) {
    for (const [ek, gorunum] of [['', MASAUSTU], ['-dar', DAR]]) {
      const konsol = await konsolAc(g.senaryo);
      const baglam = await tarayici.newContext({ viewport: gorunum, locale: 'tr-TR', deviceScaleFactor: 1 });
      const sayfa = await baglam.newPage();
      await sayfa.goto(konsol.adres);
      await g.hazirla(sayfa);
      await sayfa.evaluate(() => document.activeElement?.blur());
      await sayfa.waitForTimeout(400);
      const dosya = path.join(hedef, `${g.ad}${ek}.png`);
      await sayfa.screenshot({ path: dosya, fullPage: true });
      console.log(dosya);
      await baglam.close();
      await konsol.kapat();
    }
  }
} finally {
  await tarayici.close();
}
