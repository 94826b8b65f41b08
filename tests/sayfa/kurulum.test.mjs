// Setup mode: components, company form, ready step and the start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tarayiciBaslat, konsolSayfasi, mesajBekle, bolumBekle, adimDurumlari, ozetSatirlari, dugme } from './yardimci.mjs';

const RET = 'Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.';
const PHP_YOK = "PHP bulunamadı. Lütfen PHP'yi SQLite desteğiyle kurun: sudo apt-get install php-cli php-sqlite3";
let tarayici;
before(async () => { tarayici = await tarayiciBaslat(); });
after(() => tarayici?.close());

const alanDegerleri = (sayfa) => sayfa.$$eval('[data-s="1"] input', (l) => Object.fromEntries(l.map((i) => [i.id, i.value])));

test('with components present: refused form keeps its values, Enter completes, ready step starts the program', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum', firmaKurulabilir: true });
  if (!s) return;
  const { sayfa, konsol } = s;
  await bolumBekle(sayfa, 1);
  assert.deepEqual(await adimDurumlari(sayfa), ['bitti', 'etkin', '']);
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'firma');
  assert.equal(await sayfa.locator('#cihaz').innerText(), `Bilgisayar: ${konsol.cihaz}\nSunucu: ${konsol.api.adres}`);
  assert.deepEqual(s.islemler(), ['bilgi'], 'nothing is prepared when the components are there');

  const yazilan = { firma: 'Deneme Market', ad: 'Ayşe Yılmaz', telefon: '0555 111 22 33', eposta: 'ayse.example.com', parola: 'gizli-parola' };
  for (const [id, deger] of Object.entries(yazilan)) await sayfa.fill(`#${id}`, deger);
  const tamamla = dugme(sayfa, 'Kurulumu tamamla');
  await tamamla.click();
  assert.equal(await mesajBekle(sayfa, 'hata'), RET);
  assert.deepEqual(await alanDegerleri(sayfa), yazilan);
  assert.equal(await tamamla.isEnabled(), true);
  assert.deepEqual(s.istekler.at(-1).govde, yazilan);

  await sayfa.fill('#eposta', 'ayse@example.com');
  await sayfa.press('#parola', 'Enter');
  await bolumBekle(sayfa, 2);
  assert.equal(await sayfa.locator('#mesaj').isVisible(), false);
  assert.deepEqual(await adimDurumlari(sayfa), ['bitti', 'bitti', 'etkin']);
  assert.equal(await sayfa.locator('[data-s="2"] h2').innerText(), 'NAKRO hazır ✓');
  const satirlar = await ozetSatirlari(sayfa, 'ozet');
  assert.deepEqual(satirlar.map(([e]) => e), ['Ürün', 'Bilgisayar', 'İşletim sistemi', 'Kasa kipi (kiosk)', 'Sunucu']);
  assert.deepEqual([satirlar[0], satirlar[1], satirlar[3], satirlar[4]],
    [['Ürün', 'NAKRO 2.2.0'], ['Bilgisayar', konsol.cihaz], ['Kasa kipi (kiosk)', 'Kapalı'], ['Sunucu', konsol.api.adres]]);

  const baslatYaniti = new Promise((tamam) => {
    sayfa.on('requestfinished', (r) => { if (r.url().endsWith('/baslat')) tamam(true); });
    sayfa.on('requestfailed', (r) => { if (r.url().endsWith('/baslat')) tamam(false); });
  });
  await dugme(sayfa, "NAKRO'yı aç").click();
  if (await baslatYaniti) {
    await sayfa.locator('body > .acilis').waitFor();
    assert.equal(await sayfa.locator('body').innerText(), 'NAKRO açılıyor…');
    assert.equal(await sayfa.locator('.acilis').evaluate((e) => getComputedStyle(e).fontSize), '20px');
  } else {
    // The real console stops its server as soon as its window is gone, without waiting for
    // the answer in progress, which a busy machine then loses.
    t.diagnostic('the answer to "baslat" was cut: the console closed its server first');
  }
  assert.equal(await konsol.tamamlandi(10000), true, 'the console was finished');

  // The real program goes on: its window shows the company just made, served by the real PHP.
  const uygulama = await konsol.uygulamaAdresi(15000);
  assert.match(uygulama ?? '', /^http:\/\/127\.0\.0\.1:\d+\/$/);
  const giris = await (await fetch(uygulama)).text();
  assert.match(giris, /<h1>Giriş<\/h1>/);
  assert.match(giris, /Deneme Market/);
});

test('update check from the ready step', async (t) => {
  const durumlar = [
    { ad: 'no update', surum: { ok: true, guncelleme: false }, tur: 'iyi', metin: 'Program güncel.' },
    { ad: 'update without a text', surum: { ok: true, guncelleme: true, surum: '2.3.0' }, tur: 'bekle', metin: 'Yeni sürüm 2.3.0 var. Servis panelinden kurulabilir.' },
    { ad: 'update with a text', surum: { ok: true, guncelleme: true, surum: '2.3.0', mesaj: 'Gece kurun.' }, tur: 'bekle', metin: 'Yeni sürüm 2.3.0 var. Gece kurun.' },
    { ad: 'refused', surum: { ok: false, mesaj: 'Lisans bulunamadı.' }, tur: 'hata', metin: 'Lisans bulunamadı.' },
  ];
  for (const d of durumlar) {
    await t.test(d.ad, async (t) => {
      const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum', kurulu: true, api: { surum: d.surum } });
      if (!s) return;
      await bolumBekle(s.sayfa, 2);
      assert.deepEqual(await adimDurumlari(s.sayfa), ['bitti', 'bitti', 'etkin']);
      await dugme(s.sayfa, 'Güncelleme denetle').click();
      assert.equal(await mesajBekle(s.sayfa, d.tur), d.metin);
      await s.kapat();
    });
  }
});

test('with components missing: the real preparation\'s steps, polled 800 ms after each answer, until the company step shows by itself', async (t) => {
  // The Windows build's stepped download, run by the real console and preparation code: the
  // steps are the ones that code reports, the pace is the slow loopback host's.
  const adimlar = [
    { adim: 'PHP sürümü denetleniyor', yuzde: 2 },
    { adim: 'PHP indiriliyor (1 / 3 MB)', yuzde: 29 },
    { adim: 'PHP indiriliyor (2 / 3 MB)', yuzde: 54 },
    { adim: 'PHP denetleniyor', yuzde: 95 },
  ];
  const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum', bilesenHazir: false, adimliHazirlik: true, bilgiGecikmesi: 250 });
  if (!s) return;
  const { sayfa } = s;
  await bolumBekle(sayfa, 0);
  assert.deepEqual(await adimDurumlari(sayfa), ['etkin', '', '']);
  for (const a of adimlar) {
    await sayfa.waitForFunction(([adim, yuzde]) => document.getElementById('hzAdim').textContent === adim &&
      document.getElementById('cubuk').style.width === `${yuzde}%`, [a.adim, a.yuzde], { timeout: 15000 });
  }
  await bolumBekle(sayfa, 1);
  assert.deepEqual(await adimDurumlari(sayfa), ['bitti', 'etkin', '']);

  const sira = s.islemler();
  assert.deepEqual(sira.slice(0, 2), ['bilgi', 'bilesen-hazirla']);
  assert.ok(sira.length >= 2 + adimlar.length + 1, `only ${sira.length - 2} polls`);
  assert.deepEqual(sira.slice(2), Array(sira.length - 2).fill('bilgi'));
  const yoklamalar = s.istekler.slice(2, -1);
  for (let i = 1; i < yoklamalar.length; i++) {
    const ara = yoklamalar[i].basla - yoklamalar[i - 1].bitis;
    assert.ok(ara >= 750 && ara < 1500, `poll ${i} came ${ara} ms after the previous answer`);
  }
});

test('missing PHP: the error and Tekrar dene; once PHP is installed it polls on to the company step', async (t) => {
  const s = await konsolSayfasi(t, tarayici, {
    kip: 'kurulum', bilesenHazir: false,
    // the program finds no php on PATH
  });
  if (!s) return;
  const { sayfa, konsol } = s;
  await bolumBekle(sayfa, 0);
  assert.deepEqual(await adimDurumlari(sayfa), ['etkin', '', '']);
  assert.equal(await mesajBekle(sayfa, 'hata'), PHP_YOK);
  const tekrar = dugme(sayfa, 'Tekrar dene');
  await tekrar.waitFor();
  assert.equal(await sayfa.locator('#hzAdim').innerText(), 'Başlatılıyor…');
  assert.deepEqual(s.islemler().slice(0, 2), ['bilgi', 'bilesen-hazirla']);
  const sayi = s.istekler.length;
  await sayfa.waitForTimeout(1300);
  assert.equal(s.istekler.length, sayi, 'no polling after the error');

  konsol.phpYerlestir();
  await tekrar.click();
  assert.equal(await sayfa.locator('#hzTekrar').isVisible(), false);
  assert.equal(await sayfa.locator('#mesaj').isVisible(), false);
  await bolumBekle(sayfa, 1);
  assert.deepEqual(await adimDurumlari(sayfa), ['bitti', 'etkin', '']);
  assert.equal(s.istekler[sayi].islem, 'bilesen-hazirla');
  assert.deepEqual(s.islemler().slice(sayi + 1), Array(s.istekler.length - sayi - 1).fill('bilgi'));
});
