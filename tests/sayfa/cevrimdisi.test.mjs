// The shell's offline page (made by the product's own code, testler/cevrimdisi_sayfasi) in
// headless Chromium: it fits a till's screen, counts down and goes back by itself, and its
// button goes back at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { tarayiciBaslat } from './yardimci.mjs';

const BUILD = process.env.QUORVIN_BUILD_KLASORU || path.resolve(import.meta.dirname, '../../build/linux');
const URETICI = path.join(BUILD, 'testler/cevrimdisi_sayfasi');
const yok = !fs.existsSync(URETICI) && 'cevrimdisi_sayfasi is not built (cmake --build --preset linux)';

let tarayici, sunucu, kok;
before(async () => {
  if (yok) return;
  tarayici = await tarayiciBaslat();
  // The application that comes back: every address answers with its own path.
  sunucu = http.createServer((i, y) => {
    y.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    y.end(`<title>Uygulama</title><p id="yol">${i.url}</p>`);
  });
  await new Promise((r) => sunucu.listen(0, '127.0.0.1', r));
  kok = `http://127.0.0.1:${sunucu.address().port}`;
});
after(() => { tarayici?.close(); sunucu?.close(); });

function sayfaHtml(urun, adres, saniye) {
  return execFileSync(URETICI, [urun, adres, String(saniye)], { encoding: 'utf8' });
}

async function ac(t, gorunum, urun, adres, saniye) {
  const baglam = await tarayici.newContext({ viewport: gorunum, locale: 'tr-TR' });
  t.after(() => baglam.close());
  const sayfa = await baglam.newPage();
  const hatalar = [];
  sayfa.on('pageerror', (e) => hatalar.push(String(e)));
  t.after(() => assert.deepEqual(hatalar, [], 'script errors on the page'));
  await sayfa.setContent(sayfaHtml(urun, adres, saniye));
  return sayfa;
}

test('fits 1024x768 and a full-screen monitor; Turkish texts, the host, focus on the button', { skip: yok }, async (t) => {
  for (const gorunum of [{ width: 1024, height: 768 }, { width: 1920, height: 1080 }]) {
    const sayfa = await ac(t, gorunum, 'ravik', `${kok}/giris`, 30);
    const olcu = await sayfa.evaluate(() => ({
      tasma: document.documentElement.scrollWidth > innerWidth || document.documentElement.scrollHeight > innerHeight,
      dugme: (() => { const r = document.getElementById('dene').getBoundingClientRect(); return r.bottom <= innerHeight && r.right <= innerWidth; })(),
    }));
    assert.deepEqual(olcu, { tasma: false, dugme: true }, JSON.stringify(gorunum));
    assert.equal(await sayfa.locator('h1').innerText(), 'Bağlantı kurulamadı');
    assert.equal(await sayfa.locator('.adres').innerText(), `${kok.slice(7)} adresine ulaşılamadı.`);
    assert.equal(await sayfa.locator('header').innerText(), 'RAVIK Kasa');
    assert.match(await sayfa.locator('ul').innerText(), /Wi-Fi/);
    assert.equal(await sayfa.evaluate(() => document.activeElement.id), 'dene');
    assert.equal(await sayfa.locator('header').evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(226, 30, 38)');
  }
});

test('the countdown runs and the page goes back to the failed address by itself', { skip: yok }, async (t) => {
  const sayfa = await ac(t, { width: 1024, height: 768 }, 'nakro', `${kok}/satis?masa=3`, 2);
  assert.equal(await sayfa.locator('#sayac').innerText(), '2');
  assert.match(await sayfa.locator('ul').innerText(), /yerel sunucuyu yeniden başlatıyor/);
  await sayfa.waitForFunction(() => document.getElementById('sayac')?.textContent === '1', null, { timeout: 1800 });
  await sayfa.waitForURL(`${kok}/satis?masa=3`, { timeout: 3000 });
  assert.equal(await sayfa.locator('#yol').innerText(), '/satis?masa=3');
});

test('"Yeniden dene" goes back at once', { skip: yok }, async (t) => {
  const sayfa = await ac(t, { width: 1024, height: 768 }, 'ravik', `${kok}/hemen`, 30);
  const bas = Date.now();
  await sayfa.keyboard.press('Enter');  // the focused button
  await sayfa.waitForURL(`${kok}/hemen`, { timeout: 3000 });
  assert.ok(Date.now() - bas < 2000);
});
