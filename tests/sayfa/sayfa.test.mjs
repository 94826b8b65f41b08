// The page as served: placeholders, look, layout widths and failed calls.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { tarayiciBaslat, konsolSayfasi, mesajBekle, bolumBekle, dugme, MASAUSTU, DAR } from './yardimci.mjs';

let tarayici;
before(async () => { tarayici = await tarayiciBaslat(); });
after(() => tarayici?.close());

test('served page: placeholders filled, product texts, accent colour, icon, headers', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum' });
  if (!s) return;
  const { sayfa, yanit } = s;
  const govde = await yanit.text();
  assert.doesNotMatch(govde, /\{\{/);
  assert.equal(yanit.headers()['content-security-policy'], "default-src 'self' 'unsafe-inline'; img-src 'self' data:");
  assert.equal(yanit.headers()['cache-control'], 'no-store');
  await bolumBekle(sayfa, 1);
  assert.equal(await sayfa.title(), 'NAKRO · Kurulum ve Servis');
  assert.equal(await sayfa.locator('html').getAttribute('lang'), 'tr');
  assert.equal(await sayfa.locator('.yan h1').innerText(), 'NAKRO');
  assert.equal(await sayfa.locator('.yan .alt').innerText(), 'Market ve mağaza kasası · 2.2.0');
  assert.equal(await sayfa.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--ana').trim()), '#e21e26');
  // The token comes from the address's fragment and is nowhere in the page that was served.
  const jeton = new URL(s.konsol.adres).hash.slice(1);
  assert.match(jeton, /^[A-Za-z0-9_-]{24}$/);
  assert.equal(await sayfa.evaluate(() => JETON), jeton);
  assert.ok(!govde.includes(jeton), 'the served page carries the token');
  const cevap = await sayfa.evaluate(() => is('bilgi'));
  assert.equal(cevap.ok, true);
  assert.equal(await sayfa.evaluate(() => KIP), 'kurulum');
  assert.deepEqual(await sayfa.locator('.yan img').evaluate((i) => [i.naturalWidth > 0, i.width, i.height]), [true, 84, 84]);
  assert.equal(await sayfa.locator('[data-s="0"] p').first().innerText(),
    'NAKRO için gerekli çalışma bileşenleri (PHP) bu bilgisayara kuruluyor. Yalnızca ilk açılışta yapılır.');
});

test('a path under /servis serves the service panel', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum' });
  if (!s) return;
  const a = new URL(s.konsol.adres);
  await s.sayfa.goto(new URL(`/servis/x${a.hash}`, a).href);
  await bolumBekle(s.sayfa, 'servis');
  assert.equal(await s.sayfa.evaluate(() => KIP), 'servis');
});

test('layout by width', async (t) => {
  const genisler = [
    { ad: 'desktop', gorunum: MASAUSTU, dar: false },
    { ad: 'at 820 px still two columns', gorunum: { width: 820, height: 760 }, dar: false },
    { ad: 'at 819 px the side panel goes on top', gorunum: { width: 819, height: 760 }, dar: true },
    { ad: 'phone', gorunum: DAR, dar: true },
  ];
  for (const g of genisler) {
    await t.test(g.ad, async (t) => {
      const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum' }, g.gorunum);
      if (!s) return;
      const { sayfa } = s;
      await bolumBekle(sayfa, 1);
      const k = await sayfa.evaluate(() => {
        const kutu = (s) => document.querySelector(s).getBoundingClientRect();
        return {
          yan: kutu('.yan'), ana: kutu('main'), ad: kutu('#ad'), telefon: kutu('#telefon'), firma: kutu('#firma'),
          tasma: document.documentElement.scrollWidth - window.innerWidth,
          yazi: getComputedStyle(document.body).fontSize,
        };
      });
      assert.equal(k.tasma, 0, 'no horizontal scrolling');
      assert.equal(k.yazi, '15px');
      if (g.dar) {
        assert.ok(k.yan.bottom <= k.ana.top, 'side panel above the main area');
        assert.ok(k.telefon.top >= k.ad.bottom, 'one column of fields');
        assert.equal(k.ad.width, k.firma.width);
      } else {
        assert.equal(k.yan.width, 290);
        assert.ok(k.yan.right <= k.ana.left && k.yan.top === k.ana.top, 'side panel beside the main area');
        assert.equal(k.ad.top, k.telefon.top, 'two columns of fields');
        assert.ok(k.ana.right - k.yan.left <= 1040);
      }
      await s.kapat();
    });
  }
});

test('service panel fits a phone screen', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'servis', kurulu: true, servisAcik: true }, DAR);
  if (!s) return;
  await s.sayfa.locator('#servisIslem').waitFor();
  for (const sek of ['Durum', 'Güncelleme', 'Hata günlükleri', 'Bakım']) {
    await s.sayfa.getByRole('tab', { name: sek, exact: true }).click();
    assert.equal(await s.sayfa.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0, sek);
  }
});

test('keyboard focus is visible and tabs run left to right', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum' });
  if (!s) return;
  const { sayfa } = s;
  await bolumBekle(sayfa, 1);
  const sira = [];
  for (let i = 0; i < 5; i++) {
    await sayfa.keyboard.press('Tab');
    sira.push(await sayfa.evaluate(() => {
      const e = document.activeElement;
      const st = getComputedStyle(e);
      return [e.id || e.textContent, e.tagName === 'BUTTON' ? st.outlineStyle !== 'none' && parseFloat(st.outlineWidth) >= 2 : st.boxShadow !== 'none'];
    }));
  }
  assert.deepEqual(sira, [['ad', true], ['telefon', true], ['eposta', true], ['parola', true], ['Kurulumu tamamla', true]]);
});

test('failed calls: the button waits disabled, the box says why, the button comes back', async (t) => {
  const durumlar = [
    { ad: 'no answer', yol: (r) => r.abort(), metin: 'İşlem yapılamadı: konsola ulaşılamadı.' },
    { ad: 'not JSON', yol: (r) => r.fulfill({ status: 500, contentType: 'text/html', body: '<h1>hata</h1>' }), metin: 'İşlem yapılamadı: yanıt okunamadı (HTTP 500).' },
    { ad: 'JSON but no object', yol: (r) => r.fulfill({ status: 200, contentType: 'application/json', body: '[1]' }), metin: 'İşlem yapılamadı: yanıt okunamadı (HTTP 200).' },
  ];
  for (const d of durumlar) {
    await t.test(d.ad, async (t) => {
      const s = await konsolSayfasi(t, tarayici, { kip: 'servis', kurulu: true, servisAcik: true });
      if (!s) return;
      const { sayfa } = s;
      await sayfa.locator('#servisIslem').waitFor();
      let birak;
      const bekleyen = new Promise((r) => { birak = r; });
      await sayfa.route('**/yedek', async (r) => { await bekleyen; await d.yol(r); });
      await sayfa.getByRole('tab', { name: 'Bakım', exact: true }).click();
      const yedek = dugme(sayfa, 'Yedek al');
      await yedek.click();
      assert.deepEqual(await yedek.evaluate((b) => [b.disabled, getComputedStyle(b).opacity, getComputedStyle(b).cursor]), [true, '0.5', 'wait']);
      birak();
      assert.equal(await mesajBekle(sayfa, 'hata'), d.metin);
      assert.equal(await yedek.isEnabled(), true);
      await s.kapat();
    });
  }
});

test('a refused token shows the refusal and the page stops there', async (t) => {
  const s = await konsolSayfasi(t, tarayici, { kip: 'kurulum' });
  if (!s) return;
  const { sayfa, konsol } = s;
  await sayfa.route('**/*', (r) => (r.request().method() === 'POST'
    ? r.continue({ headers: { ...r.request().headers(), 'x-jeton': 'yanlis' } }) : r.continue()));
  // The same address with its fragment would only scroll: load it again.
  await sayfa.reload();
  assert.equal(await mesajBekle(sayfa, 'hata'), 'Yetkisiz istek.');
  assert.equal(await sayfa.locator('[data-s]:visible').count(), 0);
  const sayi = s.istekler.length;
  await sayfa.waitForTimeout(1000);
  assert.equal(s.istekler.length, sayi, 'no further calls');
});
