// Service mode: sign-in, work block, updates, logs and maintenance.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { tarayiciBaslat, konsolSayfasi, mesajBekle, bolumBekle, adimDurumlari, ozetSatirlari, dugme } from './yardimci.mjs';

let tarayici;
before(async () => { tarayici = await tarayiciBaslat(); });
after(() => tarayici?.close());

const sekme = (sayfa, ad) => sayfa.getByRole('tab', { name: ad, exact: true });
// The page's own confirmation box; the engine's dialog must never appear.
const onayKutusu = (sayfa) => sayfa.getByRole('alertdialog');
function motorDiyaloguYok(sayfa) {
  sayfa.on('dialog', (d) => {
    d.dismiss();
    assert.fail(`engine dialog: ${d.message()}`);
  });
}

test('sign-in: a refused code shows the service text, Enter signs in, sign-out returns to the code', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'servis', kurulu: true });
  if (!s) return;
  const { sayfa, konsol } = s;
  await bolumBekle(sayfa, 'servis');
  assert.deepEqual(await adimDurumlari(sayfa), ['', '', '']);
  assert.equal(await sayfa.locator('#servisIslem').isVisible(), false);
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'svkod');
  assert.deepEqual(await sayfa.locator('#svkod').evaluate((e) => [getComputedStyle(e).textTransform, e.autocomplete]), ['uppercase', 'off']);

  await sayfa.fill('#svkod', '   ');
  await dugme(sayfa, 'Servis girişi').click();
  assert.equal(await mesajBekle(sayfa, 'hata'), 'Günün servis kodunu yazın.');
  assert.equal(s.islemler().includes('servis-giris'), false, 'refused before any request');

  await sayfa.fill('#svkod', 'yanlis');
  await dugme(sayfa, 'Servis girişi').click();
  assert.equal(await mesajBekle(sayfa, 'hata'), 'Servis kodu geçersiz veya süresi dolmuş.');
  assert.deepEqual(s.istekler.at(-1).govde, { kod: 'yanlis' });
  assert.equal(await sayfa.locator('#servisGiris').isVisible(), true);

  await sayfa.fill('#svkod', ' abcde-12345 ');
  await sayfa.press('#svkod', 'Enter');
  assert.equal(await mesajBekle(sayfa, 'iyi'), 'Servis girişi açıldı; 4 saat geçerli.');
  await sayfa.locator('#servisIslem').waitFor();
  assert.equal(await sayfa.locator('#servisGiris').isVisible(), false);
  assert.deepEqual(s.islemler().slice(-2), ['servis-giris', 'bilgi']);
  const satirlar = await ozetSatirlari(sayfa, 'svozet');
  assert.deepEqual(satirlar.map(([e]) => e), ['Ürün', 'Bilgisayar', 'İşletim sistemi', 'Kasa kipi (kiosk)', 'Sunucu']);
  assert.deepEqual([satirlar[0], satirlar[1], satirlar[3], satirlar[4]],
    [['Ürün', 'NAKRO 2.2.0'], ['Bilgisayar', konsol.cihaz], ['Kasa kipi (kiosk)', 'Kapalı'], ['Sunucu', konsol.api.adres]]);

  await dugme(sayfa, 'Servis oturumunu kapat').click();
  assert.equal(await mesajBekle(sayfa, 'iyi'), 'Servis oturumu kapatıldı.');
  assert.equal(await sayfa.locator('#servisIslem').isVisible(), false);
  assert.equal(await sayfa.locator('#servisGiris').isVisible(), true);
});

test('an open sign-in period goes straight to the work block', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'servis', kurulu: true, servisAcik: true, kiosk: true });
  if (!s) return;
  await s.sayfa.locator('#servisIslem').waitFor();
  assert.equal(await s.sayfa.locator('#servisGiris').isVisible(), false);
  assert.deepEqual(s.islemler(), ['bilgi']);
  assert.deepEqual((await ozetSatirlari(s.sayfa, 'svozet'))[3], ['Kasa kipi (kiosk)', 'Açık']);
  assert.deepEqual(await s.sayfa.$$eval('[data-p]', (l) => l.map((p) => [p.dataset.p, !p.classList.contains('gizli')])),
    [['durum', true], ['guncelleme', false], ['gunluk', false], ['bakim', false]]);
});

test('update box: found, install refused, confirmation cancelled, then no update hides the install button', async (t) => {
  const bulundu = { ok: true, guncelleme: true, surum: '2.3.0', baslik: 'Bahar sürümü', notlar: '- Hızlı satış\n- Yeni fiş tasarımı', zorunlu: true, mesaj: 'Kurulum iki dakika sürer.' };
  const s = await konsolSayfasi(t, tarayici, {
    kip: 'servis', kurulu: true, servisAcik: true,
    api: { surum: [bulundu, bulundu, { ok: true, guncelleme: false }], indirmeRet: 'Bu sürüm şu an indirilemiyor.' },
  });
  if (!s) return;
  const { sayfa } = s;
  await sekme(sayfa, 'Güncelleme').click();
  const kutu = sayfa.locator('#gnKutu');
  assert.equal(await kutu.innerText(), 'Güncelleme bilgisi için “Denetle”ye basın.');
  const uygula = sayfa.locator('#gnUygula');
  assert.equal(await uygula.isVisible(), false);

  await dugme(sayfa, 'Denetle').click();
  await uygula.waitFor();
  assert.equal(await sayfa.locator('#mesaj').isVisible(), false);
  assert.equal(await kutu.locator('strong').innerText(), 'Bahar sürümü');
  assert.equal(await kutu.locator('.rozet.kirmizi').innerText(), 'Zorunlu');
  assert.equal(await kutu.locator('pre').textContent(), bulundu.notlar);
  assert.equal(await kutu.locator('p.sessiz').innerText(), 'Kurulum iki dakika sürer.');
  assert.match(await kutu.innerText(), /^Bahar sürümü · 2\.3\.0 · Zorunlu\n/);

  motorDiyaloguYok(sayfa);
  const kutu2 = onayKutusu(sayfa);
  await uygula.click();
  await kutu2.getByRole('button', { name: 'Vazgeç' }).click();
  await kutu2.waitFor({ state: 'hidden' });
  await sayfa.waitForTimeout(200);
  assert.equal(s.islemler().includes('guncelle-uygula'), false, 'cancelled: nothing sent');

  await uygula.click();
  assert.equal(await kutu2.locator('p').innerText(), 'Güncelleme indirilip kurulacak; program kapanıp yeniden açılacak. Devam edilsin mi?');
  await kutu2.getByRole('button', { name: 'İndir ve kur' }).click();
  assert.equal(await mesajBekle(sayfa, 'hata'), 'Güncelleme indirilemedi: Bu sürüm şu an indirilemiyor.');
  assert.equal(await uygula.isEnabled(), true);

  await dugme(sayfa, 'Denetle').click();
  await uygula.waitFor({ state: 'hidden' });
  assert.equal(await kutu.innerText(), 'Program güncel · NAKRO 2.2.0');
  assert.equal(await kutu.locator('.rozet:not(.kirmizi)').innerText(), 'Program güncel');
});

test('an update found is downloaded, verified and its installer started silently', async (t) => {
  const s = await konsolSayfasi(t, tarayici, {
    kip: 'servis', kurulu: true, servisAcik: true, kurulumVekili: true,
    api: { surum: { ok: true, guncelleme: true, surum: '2.3.0', baslik: 'Bahar sürümü' } },
  });
  if (!s) return;
  const { sayfa, konsol } = s;
  await sekme(sayfa, 'Güncelleme').click();
  await dugme(sayfa, 'Denetle').click();
  const uygula = sayfa.locator('#gnUygula');
  await uygula.waitFor();
  motorDiyaloguYok(sayfa);
  await uygula.click();
  await onayKutusu(sayfa).getByRole('button', { name: 'İndir ve kur' }).click();
  assert.equal(await mesajBekle(sayfa, 'iyi'), 'Güncelleme kuruluyor; program yeniden açılacak.');
  const indirme = konsol.api.istekler.filter((i) => i.yol === '/api/surum-indir');
  assert.equal(indirme.length, 1);
  assert.equal(indirme[0].govde.surum, '2.3.0');
  for (const son = Date.now() + 5000; !konsol.kurulumArgumanlari() && Date.now() < son;) await sayfa.waitForTimeout(50);
  assert.deepEqual(konsol.kurulumArgumanlari(), ['/S', '/GUNCELLEME']);
  const kurulum = path.join(konsol.veriKlasoru, 'guncelleme-2.3.0.exe');
  assert.equal(fs.statSync(kurulum).size, konsol.api.kurulumBoyu);
});

test('update box without a title names the version', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'servis', kurulu: true, servisAcik: true, api: { surum: { ok: true, guncelleme: true, surum: '2.3.1' } } });
  if (!s) return;
  await sekme(s.sayfa, 'Güncelleme').click();
  await dugme(s.sayfa, 'Denetle').click();
  await s.sayfa.locator('#gnUygula').waitFor();
  assert.equal(await s.sayfa.locator('#gnKutu').innerText(), 'Yeni sürüm 2.3.1 · 2.3.1');
  assert.equal(await s.sayfa.locator('#gnKutu pre, #gnKutu p, #gnKutu .rozet').count(), 0);
});

test('logs tab loads at once, shows empty logs by their words, Yenile reads again', async (t) => {
  const s = await konsolSayfasi(t, tarayici, {
    kip: 'servis', kurulu: true, servisAcik: true,
    gunlukler: { uygulama: '2025-03-07 10:00:01 satış kaydedildi\n<b>kalın değil</b>\n' },
  });
  if (!s) return;
  const { sayfa, konsol } = s;
  await sayfa.locator('#servisIslem').waitFor();
  for (const id of ['lgProgram', 'lgPhp', 'lgUyg']) assert.equal(await sayfa.inputValue(`#${id}`), '—');
  await sekme(sayfa, 'Hata günlükleri').click();
  await sayfa.waitForFunction(() => document.getElementById('lgUyg').value !== '—');
  assert.equal(s.islemler().at(-1), 'gunlukler');
  assert.deepEqual(await sayfa.$$eval('#svSekme [data-sek]', (l) => l.filter((b) => b.classList.contains('etkin')).map((b) => b.dataset.sek)), ['gunluk']);
  assert.deepEqual(await sayfa.$$eval('[data-p]', (l) => l.filter((p) => !p.classList.contains('gizli')).map((p) => p.dataset.p)), ['gunluk']);
  assert.match(await sayfa.inputValue('#lgProgram'), /servis ekranı açıldı/);
  assert.equal(await sayfa.inputValue('#lgPhp'), '(hata yok)');
  assert.equal(await sayfa.inputValue('#lgUyg'), '2025-03-07 10:00:01 satış kaydedildi\n<b>kalın değil</b>');

  fs.writeFileSync(path.join(konsol.veriKlasoru, 'depo', 'logs', 'php-hata.log'), 'PHP Warning: <undefined> index\n');
  await dugme(sayfa, 'Yenile').click();
  await sayfa.waitForFunction(() => document.getElementById('lgPhp').value !== '(hata yok)');
  assert.equal(await sayfa.inputValue('#lgPhp'), 'PHP Warning: <undefined> index');
});

test('kiosk buttons store the preference and refresh the summary', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'servis', kurulu: true, servisAcik: true });
  if (!s) return;
  const { sayfa } = s;
  await sekme(sayfa, 'Bakım').click();
  for (const [ad, acik, metin, ozet] of [
    ['Kasa kipini (kiosk) aç', true, 'Kasa kipi (kiosk) açıldı.', 'Açık'],
    ['Kasa kipini (kiosk) kapat', false, 'Kasa kipi (kiosk) kapatıldı.', 'Kapalı'],
  ]) {
    await dugme(sayfa, ad).click();
    assert.equal(await mesajBekle(sayfa, 'iyi'), metin);
    await sayfa.waitForFunction((o) => document.querySelector('#svozet > div:nth-child(4) dd')?.textContent === o, ozet);
    const gonderilen = s.istekler.filter((i) => i.islem === 'kiosk').at(-1);
    assert.deepEqual(gonderilen.govde, { acik });
    assert.equal(s.islemler().at(-1), 'bilgi');
  }
});

test('data import: an empty path is refused on the page, the own confirmation traps focus and Escape cancels, a refusal shows the shell text', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'servis', kurulu: true, servisAcik: true });
  if (!s) return;
  const { sayfa, konsol } = s;
  motorDiyaloguYok(sayfa);
  const kutu = onayKutusu(sayfa);
  const aktar = dugme(sayfa, 'Veriyi aktar (mevcut veri yedeklenir)');
  await sekme(sayfa, 'Bakım').click();
  const once = s.istekler.length;
  await sayfa.fill('#aktarYol', '  "" ');
  await aktar.click();
  assert.equal(await mesajBekle(sayfa, 'hata'), 'Eski veritabanı dosyasının yolunu yazın (ör. C:\\...\\dovel.sqlite).');
  assert.equal(await kutu.isVisible(), false, 'no confirmation for an empty path');
  assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'aktarYol');

  const metinDosyasi = path.join(konsol.veriKlasoru, 'eski.txt');
  fs.writeFileSync(metinDosyasi, 'bu bir veritabanı değil');
  await sayfa.fill('#aktarYol', `  "${metinDosyasi}" `);
  await sayfa.press('#aktarYol', 'Enter');
  await aktar.click();
  await kutu.waitFor();
  assert.equal(await kutu.locator('h2').innerText(), 'Veri aktarılsın mı?');
  assert.equal(await kutu.locator('p').innerText(), 'Bu bilgisayardaki mevcut veri yedeklenip seçilen eski veritabanıyla değiştirilecek. Devam edilsin mi?');
  const odak = () => sayfa.evaluate(() => document.activeElement.textContent);
  assert.equal(await odak(), 'Vazgeç', 'the safe choice has the focus');
  const sira = [];
  for (let i = 0; i < 3; i++) {
    await sayfa.keyboard.press('Tab');
    sira.push(await odak());
  }
  assert.deepEqual(sira, ['Veriyi aktar', 'Vazgeç', 'Veriyi aktar'], 'Tab stays in the box');
  await sayfa.keyboard.press('Escape');
  await kutu.waitFor({ state: 'hidden' });
  await sayfa.waitForTimeout(200);
  assert.equal(s.istekler.length, once, 'nothing sent');

  await aktar.click();
  await kutu.getByRole('button', { name: 'Veriyi aktar' }).click();
  assert.equal(await mesajBekle(sayfa, 'hata'), 'Seçilen dosya bir SQLite veritabanı değil.');
  const { islem, govde } = s.istekler.at(-1);
  assert.deepEqual({ islem, govde }, { islem: 'veri-aktar', govde: { yol: `  "${metinDosyasi}" ` } });
});

test('values from the shell that hold markup are shown as text', async (t) => {
  const s = await konsolSayfasi(t, tarayici, {
    kip: 'servis', kurulu: true, cihaz: '<u>KASA</u>',
    api: {
      girisMesaji: '<img src=x onerror="window.__xss=1">Hoş geldiniz',
      surum: { ok: true, guncelleme: true, surum: '<2.3>', baslik: '<b>Bahar</b>', notlar: '<script>window.__xss=2</script>', mesaj: '<i>not</i>' },
    },
  });
  if (!s) return;
  const { sayfa, konsol } = s;
  await sayfa.fill('#svkod', 'ABCDE-12345');
  await dugme(sayfa, 'Servis girişi').click();
  assert.equal(await mesajBekle(sayfa, 'iyi'), '<img src=x onerror="window.__xss=1">Hoş geldiniz');
  await sayfa.locator('#servisIslem').waitFor();
  assert.deepEqual((await ozetSatirlari(sayfa, 'svozet'))[1], ['Bilgisayar', konsol.cihaz]);
  assert.equal(await sayfa.locator('#cihaz').innerText(), `Bilgisayar: ${konsol.cihaz}\nSunucu: ${konsol.api.adres}`);
  await sekme(sayfa, 'Güncelleme').click();
  await dugme(sayfa, 'Denetle').click();
  await sayfa.locator('#gnUygula').waitFor();
  assert.equal(await sayfa.locator('#gnKutu').textContent(), '<b>Bahar</b> · <2.3><script>window.__xss=2</script><i>not</i>');
  assert.equal(await sayfa.locator('#mesaj img, #gnKutu b, #gnKutu i, #gnKutu script, #svozet u, #cihaz u').count(), 0);
  assert.equal(await sayfa.evaluate(() => window.__xss), undefined);
});
