// The bridge script in headless Chromium against the real dispatcher (kopru_vekil.mjs).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { tarayiciBaslat, kopruSayfasi, sayfaHtml, ADRES, VEKIL } from './kopru_vekil.mjs';

let tarayici;
before(async () => { tarayici = await tarayiciBaslat(); });
after(() => tarayici?.close());

const PANEL = ADRES + 'panel';
const yok = !fs.existsSync(VEKIL) && 'kopru_vekil_sunucu is not built (cmake --build --preset linux)';

async function ac(t, secenek = {}, adres = PANEL) {
  const s = await kopruSayfasi(t, tarayici, secenek);
  await s.sayfa.goto(adres);
  t.after(() => assert.deepEqual(s.hatalar, [], 'script errors on the page'));
  return s;
}
const turu = (tur) => (e) => e.tur === tur;
const hataAdi = (sayfa, f, ...a) => sayfa.evaluate(async ([f, a]) => {
  try { await (0, eval)(f)(...a); return 'yok'; } catch (e) { return `${e.name}: ${e.message}`; }
}, [f.toString(), a]);

test('installed once: desktop flag, root class, product object, a second run changes only the product', { skip: yok }, async (t) => {
  const { sayfa, vekil, betik } = await ac(t);
  await vekil.eylemBekle(turu('okunmamis'));
  const ilk = await sayfa.evaluate(() => ({
    masaustu: window.__quorvin.masaustu,
    sinif: document.documentElement.classList.contains('quorvin-masaustu'),
    urun: window.__quorvinUrun,
    serialAyni: navigator.serial === navigator.serial,
    bildirim: Notification.permission,
  }));
  assert.deepEqual(ilk, {
    masaustu: true, sinif: true, serialAyni: true, bildirim: 'granted',
    urun: { ad: 'RAVIK Kasa', baslangic: 'giris', kip: 'bulut', kod: 'ravik', kok: 'https://kasa.ravik.quorvin.com.tr/', surum: '2.2.0' },
  });
  const ikinci = betik.replace('"ad":"RAVIK Kasa"', '"ad":"Başka"');
  const sonra = await sayfa.evaluate((b) => {
    const q = window.__quorvin, s = navigator.serial, al = window.__quorvinAl;
    (0, eval)(b);
    return { ad: window.__quorvinUrun.ad, ayni: q === window.__quorvin && s === navigator.serial && al === window.__quorvinAl };
  }, ikinci);
  assert.deepEqual(sonra, { ad: 'Başka', ayni: true });
  // One settings shortcut listener: one request for the settings, one dialog.
  const once = vekil.eylemler.length;
  await sayfa.keyboard.press('Control+Comma');
  await sayfa.locator('#quorvin-ayar-ort').waitFor();
  await sayfa.waitForTimeout(150);
  assert.equal(await sayfa.locator('#quorvin-ayar-ort').count(), 1);
  assert.equal(vekil.eylemler.length, once, 'no second unread message from a second install');
});

test('requestPort with no, one and two ports; the chooser; remembered names and getPorts', { skip: yok }, async (t) => {
  const { sayfa, vekil } = await ac(t);
  vekil.yaz({ portlar: [] });
  assert.equal(await hataAdi(sayfa, () => navigator.serial.requestPort()),
    'NotFoundError: No port selected by the user. Bağlı seri cihaz bulunamadı.');

  vekil.yaz({ portlar: [{ ad: 'COM3', aciklama: 'USB-seri dönüştürücü (terazi olabilir)' }] });
  const bir = await sayfa.evaluate(async () => {
    const p = await navigator.serial.requestPort();
    window.__p3 = p;
    return { bilgi: p.getInfo(), secici: document.body.innerText.includes('Terazi / seri cihaz seçin'),
      hatir: localStorage.getItem('quorvinSeriPort'), r: p.readable, w: p.writable };
  });
  assert.deepEqual(bir, { bilgi: { quorvinPort: 'COM3' }, secici: false, hatir: '["COM3"]', r: null, w: null });

  // Two ports: the chooser, names and descriptions as text, never as markup.
  const isaret = '<img src=x onerror="window.__isaret=1">';
  vekil.yaz({ portlar: [{ ad: 'COM3', aciklama: 'USB-seri' }, { ad: 'USB-TERAZI-1' + isaret, aciklama: '<b>Terazi</b>' }] });
  // A page that styles its own buttons white on dark must not blank out the chooser's names.
  await sayfa.addStyleTag({ content: 'button { color: #fff; background: #111827 }' });
  const secim = sayfa.evaluate(() => navigator.serial.requestPort().then((p) => p.getInfo().quorvinPort));
  const kart = sayfa.getByText('Terazi / seri cihaz seçin');
  await kart.waitFor();
  assert.ok(await sayfa.getByText('Cihazın bağlı olduğu portu seçin. Seçim hatırlanır.').isVisible());
  const dugmeler = sayfa.locator('button', { hasText: 'USB-TERAZI-1' });
  assert.equal(await dugmeler.count(), 1);
  assert.equal(await dugmeler.locator('b').innerText(), 'USB-TERAZI-1' + isaret);
  assert.equal(await dugmeler.locator('span').innerText(), '<b>Terazi</b>');
  assert.deepEqual(await dugmeler.evaluate((d) => [getComputedStyle(d).backgroundColor, getComputedStyle(d.querySelector('b')).color]),
    ['rgb(255, 255, 255)', 'rgb(17, 24, 39)']);
  const stil = await kart.evaluate((e) => { const k = getComputedStyle(e.parentElement.parentElement); return [k.position, k.zIndex, k.backgroundColor]; });
  assert.deepEqual(stil, ['fixed', '2147483647', 'rgba(15, 23, 42, 0.55)']);
  await dugmeler.click();
  assert.equal(await secim, 'USB-TERAZI-1' + isaret);
  assert.equal(await kart.count(), 0, 'the chooser is gone');
  assert.equal(await sayfa.evaluate(() => window.__isaret), undefined);

  // Cancelled: NotFoundError, nothing remembered.
  const iptal = sayfa.evaluate(() => navigator.serial.requestPort().then(() => 'secildi', (e) => `${e.name}: ${e.message}`));
  await sayfa.getByRole('button', { name: 'Vazgeç' }).click();
  assert.equal(await iptal, 'NotFoundError: No port selected by the user.');

  // getPorts: remembered names that the shell still lists, in list order, the same objects.
  vekil.yaz({ portlar: [{ ad: 'USB-TERAZI-1' + isaret, aciklama: '' }, { ad: 'COM9', aciklama: '' }, { ad: 'COM3', aciklama: '' }] });
  const liste = await sayfa.evaluate(async () => {
    const l = await navigator.serial.getPorts();
    return { adlar: l.map((p) => p.getInfo().quorvinPort), ayni: l[1] === window.__p3,
      hatir: JSON.parse(localStorage.getItem('quorvinSeriPort')) };
  });
  assert.deepEqual(liste, { adlar: ['USB-TERAZI-1' + isaret, 'COM3'], ayni: true, hatir: ['COM3', 'USB-TERAZI-1' + isaret] });
  // Broken storage reads as nothing remembered.
  await sayfa.evaluate(() => localStorage.setItem('quorvinSeriPort', '{bozuk'));
  assert.deepEqual(await sayfa.evaluate(() => navigator.serial.getPorts().then((l) => l.length)), 0);
});

test('open, write, read back through a loop-back port, close; a second open is refused', { skip: yok }, async (t) => {
  const { sayfa, vekil } = await ac(t);
  vekil.yaz({ portlar: [{ ad: 'COM3', aciklama: '' }] });
  const sonuc = await sayfa.evaluate(async () => {
    const p = await navigator.serial.requestPort();
    await p.open({ baudRate: 0, parity: 'even' });
    const ikinci = await p.open({ baudRate: 9600 }).then(() => 'acildi', (e) => `${e.name}: ${e.message}`);
    const yazici = p.writable.getWriter();
    const okuyucu = p.readable.getReader();
    const metin = new TextEncoder().encode('ST,GS,+001.250kg\r\n');
    await yazici.write(metin);
    await yazici.write(new Uint8Array(600).fill(7));  // more than one 512-byte read
    let gelen = [];
    let n = 0;
    while (n < metin.length + 600) {
      const { value } = await okuyucu.read();
      gelen.push(...value);
      n += value.length;
    }
    yazici.releaseLock();
    okuyucu.releaseLock();
    await p.close();
    return { ikinci, ilk: new TextDecoder().decode(new Uint8Array(gelen.slice(0, metin.length))), kalan: gelen.slice(metin.length).every((b) => b === 7), n, r: p.readable };
  });
  assert.deepEqual(sonuc, { ikinci: 'InvalidStateError: The port is already open.', ilk: 'ST,GS,+001.250kg\r\n', kalan: true, n: 618, r: null });
  const acma = await vekil.eylemBekle(turu('seri.ac'));
  assert.deepEqual(acma, { tur: 'seri.ac', ad: 'COM3', baud: 9600, veri: 8, dur: 1, parite: 'even' });
  const yeniden = await sayfa.evaluate(async () => {
    const p = (await navigator.serial.getPorts())[0];
    await p.open({ baudRate: 115200, dataBits: 7, stopBits: 2 });
    window.__okuyucu = p.readable.getReader();
    await p.writable.getWriter().write(new Uint8Array([1, 2]));
    return [...(await window.__okuyucu.read()).value];
  });
  assert.deepEqual(yeniden, [1, 2]);
  // Data for the handle the page closed before (1) finds no stream; the new one (2) still reads,
  // unless it carries another document's key.
  vekil.yaz({ olay: { olay: 'seri.veri', k: 1, b64: 'CQk=' } });
  vekil.yaz({ olay: { olay: 'seri.veri', k: 2, b64: 'CQk=', b: 'baska-belge' } });
  vekil.yaz({ olay: { olay: 'seri.veri', k: 2, b64: 'Bw==' } });
  assert.deepEqual(await sayfa.evaluate(async () => [...(await window.__okuyucu.read()).value]), [7]);
  const acmalar = vekil.eylemler.filter(turu('seri.ac'));
  assert.deepEqual(acmalar.at(-1), { tur: 'seri.ac', ad: 'COM3', baud: 115200, veri: 7, dur: 2, parite: 'none' });
});

test('a pulled-out device puts the stream in error and fires "disconnect"', { skip: yok }, async (t) => {
  const { sayfa, vekil } = await ac(t);
  vekil.yaz({ portlar: [{ ad: 'COM3', aciklama: '' }] });
  await sayfa.evaluate(async () => {
    const p = await navigator.serial.requestPort();
    await p.open({ baudRate: 9600 });
    window.__olaylar = [];
    p.addEventListener('disconnect', () => window.__olaylar.push(['disconnect', p.readable, p.writable]));
    window.__okuma = p.readable.getReader().read().then(
      (r) => 'veri ' + r.value,
      (e) => `${e.name}: ${e.message}`);
    window.__port = p;
  });
  vekil.yaz({ kopar: 1, hata: 'aygıt çıkarıldı' });
  assert.equal(await sayfa.evaluate(() => window.__okuma), 'NetworkError: The device has been lost.');
  await sayfa.waitForFunction(() => window.__olaylar.length > 0);
  assert.deepEqual(await sayfa.evaluate(() => window.__olaylar), [['disconnect', null, null]]);
  // The port can be opened again and gets a new handle.
  assert.equal(await sayfa.evaluate(() => window.__port.open({}).then(() => 'acildi')), 'acildi');
});

test('notifications, mail links, the unread count from the title', { skip: yok }, async (t) => {
  const { sayfa, vekil } = await ac(t, { sayfalar: { [PANEL]: sayfaHtml('Gelen kutusu', '<a id="posta" href="mailto:ali@ornek.com.tr?subject=Fatura"><span>Ali</span></a><a id="web" href="MAILTO:x@y">x</a>') } });
  assert.deepEqual(await vekil.eylemBekle(turu('okunmamis')), { tur: 'okunmamis', n: 0 });
  const b = await sayfa.evaluate(async () => {
    const n = new Notification('Yeni sipariş', { body: 'Masa 4', tag: 'siparis' });
    const goster = await new Promise((coz) => { n.onshow = (e) => coz(e.type); });
    let cb;
    const izin = await Notification.requestPermission((s) => { cb = s; });
    new Notification();
    return { goster, izin, cb, alanlar: [n.title, n.body, n.tag, n.onclick, n.onclose], kapat: n.close() };
  });
  assert.deepEqual(b, { goster: 'show', izin: 'granted', cb: 'granted', alanlar: ['Yeni sipariş', 'Masa 4', 'siparis', null, null], kapat: undefined });
  await vekil.eylemBekle((e) => e.tur === 'bildirim' && e.baslik === '');
  assert.deepEqual(vekil.eylemler.filter(turu('bildirim')).sort((x, y) => x.baslik.localeCompare(y.baslik)),
    [{ tur: 'bildirim', baslik: '', govde: '' }, { tur: 'bildirim', baslik: 'Yeni sipariş', govde: 'Masa 4' }]);

  await sayfa.click('#posta span');
  assert.deepEqual(await vekil.eylemBekle(turu('dis')), { tur: 'dis', url: 'mailto:ali@ornek.com.tr?subject=Fatura' });
  assert.equal(sayfa.url(), PANEL, 'the mail link did not navigate');

  for (const baslik of ['(12) Gelen kutusu', 'Gelen kutusu', 'Gelen kutusu', '(3) Yeni', '(3) Yeni iki']) {
    await sayfa.evaluate((b) => { document.title = b; }, baslik);
  }
  await vekil.eylemBekle((e) => e.tur === 'okunmamis' && e.n === 3);
  await sayfa.waitForTimeout(100);
  assert.deepEqual(vekil.eylemler.filter(turu('okunmamis')).map((e) => e.n), [0, 12, 0, 3]);
});

test('settings dialog: Ctrl+, texts, switch saved, view toggle, top bar in full screen only', { skip: yok }, async (t) => {
  const { sayfa, vekil } = await ac(t);
  await sayfa.keyboard.press('Control+Comma');
  const ort = sayfa.locator('#quorvin-ayar-ort');
  await ort.waitFor();
  await sayfa.keyboard.press('Control+Comma');
  await sayfa.evaluate(() => window.__quorvin.ayarlar());
  await sayfa.waitForTimeout(100);
  assert.equal(await ort.count(), 1, 'one dialog');
  const kutu = ort.locator('.quorvin-ayar[role="dialog"][aria-modal="true"]');
  assert.equal(await kutu.locator('h2').evaluate((h) => h.firstChild.textContent), 'Uygulama ayarları');
  assert.equal(await kutu.locator('h2 small').innerText(), 'RAVIK Kasa 2.2.0');
  const metin = await kutu.innerText();
  for (const m of ['Tam ekranda başlat', 'Program açılırken tüm ekranı kaplar. Kapalıyken büyütülmüş pencerede açılır.',
    'Görünüm', 'F11 ile de geçebilirsiniz. Bu geçiş kaydedilmez.', 'Şimdi tam ekran', 'Kapat']) assert.ok(metin.includes(m), m);
  const anahtar = kutu.locator('[role="switch"]');
  assert.ok(await anahtar.evaluate((e) => e === document.activeElement), 'the switch has the focus');
  assert.equal(await anahtar.getAttribute('aria-checked'), 'false');
  assert.equal(await sayfa.locator('#quorvin-uyg-stil').count(), 1);
  const renk = () => anahtar.evaluate((e) => [getComputedStyle(e).backgroundColor, getComputedStyle(e).width, getComputedStyle(e).height]);
  assert.deepEqual(await renk(), ['rgb(209, 213, 219)', '42px', '24px']);
  await anahtar.click();
  assert.equal(await anahtar.getAttribute('aria-checked'), 'true');
  // Green at the end of its 0.15 s transition.
  await sayfa.waitForFunction(() => getComputedStyle(document.querySelector('.quorvin-anahtar')).backgroundColor === 'rgb(22, 163, 74)');
  // Saved by the real dispatcher into the state file.
  await sayfa.waitForTimeout(200);
  const durum = JSON.parse(fs.readFileSync(vekil.veri + '/durum.json', 'utf8'));
  assert.equal(durum.tam_ekran_baslat, true);

  await sayfa.keyboard.press('Escape');
  assert.equal(await ort.count(), 0, 'Escape closes');
  await sayfa.keyboard.press('Escape');  // the listener went with the dialog
  await sayfa.evaluate(() => window.__quorvin.ayarlar());
  await ort.waitFor();
  assert.equal(await anahtar.getAttribute('aria-checked'), 'true', 'read back from the state file');
  // "Şimdi tam ekran": the window toggles and reports "tamekran"; the label follows.
  await kutu.getByRole('button', { name: 'Şimdi tam ekran' }).click();
  await vekil.eylemBekle(turu('tamEkranDegistir'));
  await kutu.getByRole('button', { name: 'Pencereye dön' }).waitFor();
  // The top bar exists in full screen, hidden until the pointer touches the top edge.
  const ust = sayfa.locator('#quorvin-ust');
  await ust.waitFor({ state: 'attached' });
  assert.deepEqual(await ust.locator('button').evaluateAll((l) => l.map((b) => [b.dataset.e, b.textContent])),
    [['ayar', '⚙ Ayarlar'], ['cik', '⤢ Tam ekrandan çık (F11)']]);
  assert.equal(await ust.evaluate((e) => getComputedStyle(e).zIndex), '2147483646');
  await ort.click({ position: { x: 5, y: 700 } });
  assert.equal(await ort.count(), 0, 'a click outside the box closes');
  assert.equal(await ust.evaluate((e) => e.getBoundingClientRect().bottom <= 0), true, 'hidden above the edge');
  const ustuAc = async () => {
    await sayfa.mouse.move(500, 300);
    await sayfa.mouse.move(550, 1);
    await sayfa.waitForFunction(() => document.getElementById('quorvin-ust').getBoundingClientRect().top === 0);
  };
  await ustuAc();
  await ust.getByRole('button', { name: '⚙ Ayarlar' }).click();
  await ort.waitFor();
  await kutu.getByRole('button', { name: 'Kapat' }).click();
  assert.equal(await ort.count(), 0);
  await ustuAc();
  await ust.getByRole('button', { name: '⤢ Tam ekrandan çık (F11)' }).click();
  await sayfa.waitForFunction(() => !document.getElementById('quorvin-ust'));

  // Kiosk: the bar never shows, the view button is locked.
  vekil.yaz({ olay: { olay: 'tamekran', v: true, kiosk: true } });
  await sayfa.waitForTimeout(100);
  assert.equal(await ust.count(), 0);
  vekil.yaz({ olay: { olay: 'ayarlar' } });
  await ort.waitFor();
  const kilitli = kutu.getByRole('button', { name: 'Kasa kipi (kiosk)' });
  assert.equal(await kilitli.isDisabled(), true);
  // The start switch is no live switch there, and F11 is not offered.
  assert.equal(await anahtar.isDisabled(), true);
  assert.equal(await anahtar.getAttribute('aria-checked'), 'true', 'the stored choice is still shown');
  assert.ok(!(await kutu.innerText()).includes('F11'), await kutu.innerText());
  assert.ok(await kutu.getByRole('button', { name: 'Kapat' }).evaluate((e) => e === document.activeElement));
  await anahtar.click({ force: true });
  await sayfa.waitForTimeout(200);
  assert.equal(JSON.parse(fs.readFileSync(vekil.veri + '/durum.json', 'utf8')).tam_ekran_baslat, true, 'nothing stored');
});

test('a page loaded in kiosk full screen never shows the top bar', { skip: yok }, async (t) => {
  const s = await kopruSayfasi(t, tarayici);
  s.vekil.yaz({ olay: { olay: 'tamekran', v: true, kiosk: true } });  // sets the flags "ayar.oku" reports
  await s.sayfa.goto(PANEL);
  await s.vekil.eylemBekle(turu('okunmamis'));
  await s.sayfa.waitForTimeout(150);
  assert.equal(await s.sayfa.locator('#quorvin-ust').count(), 0);
  s.vekil.yaz({ olay: { olay: 'tamekran', v: true, kiosk: false } });
  await s.sayfa.locator('#quorvin-ust').waitFor({ state: 'attached' });
});

test('start page redirect on the host of "kok" only', { skip: yok }, async (t) => {
  const kok = 'http://kok.test:8123/';
  const durumlar = [
    [kok, kok + 'giris'],
    [kok + 'index.php', kok + 'giris'],
    [kok + 'site', kok + 'giris'],
    [kok + 'site/urunler?x=1', kok + 'giris'],
    [kok + 'siteler', kok + 'siteler'],
    [kok + 'rapor', kok + 'rapor'],
    ['http://baska.test:8123/', 'http://baska.test:8123/'],
    ['http://kok.test/', 'http://kok.test/'],
  ];
  const s = await kopruSayfasi(t, tarayici, { ortam: { QUORVIN_BULUT_ADRES: kok + 'yol/giris?a=1' }, adres: kok });
  for (const [git, beklenen] of durumlar) {
    await s.sayfa.goto(git);
    await s.sayfa.waitForLoadState('load');
    await s.sayfa.waitForTimeout(50);
    assert.equal(s.sayfa.url(), beklenen, git);
  }
  // The tab's first blank page, then one entry per load: a redirect replaces its entry.
  assert.equal(await s.sayfa.evaluate(() => history.length), durumlar.length + 1, 'replaced, no history entry');
});

test('a cross-origin frame inside the page cannot reach the dispatcher', { skip: yok }, async (t) => {
  const { sayfa, vekil } = await ac(t, {
    sayfalar: {
      [PANEL]: sayfaHtml('Panel', '<iframe src="http://kotu.test/cerceve"></iframe>'),
      'http://kotu.test/cerceve': sayfaHtml('Çerçeve', '<script>new Notification("çerçeveden")</script>'),
    },
  });
  await sayfa.frameLocator('iframe').locator('body').waitFor({ state: 'attached' });
  // The frame has the bridge too (scripts are added to every frame), and its message was posted.
  assert.equal(await sayfa.frames()[1].evaluate(() => !!window.__quorvin), true);
  await sayfa.evaluate(() => new Notification('sayfadan'));
  await vekil.eylemBekle((e) => e.tur === 'bildirim' && e.baslik === 'sayfadan');
  await sayfa.waitForTimeout(200);
  assert.deepEqual(vekil.eylemler.filter(turu('bildirim')).map((e) => e.baslik), ['sayfadan']);
  // A frame's request gets no reply either: it would time out.
  assert.equal(await sayfa.frames()[1].evaluate(() => Promise.race([
    window.__quorvin.cagir('surum').then(() => 'yanit'),
    new Promise((c) => setTimeout(() => c('yanit yok'), 500)),
  ])), 'yanit yok');
  assert.deepEqual(await sayfa.evaluate(() => window.__quorvin.cagir('surum')), { ad: 'RAVIK Kasa', surum: '2.2.0', urun: 'ravik' });
});

test('shell errors as DOMExceptions; an unanswered request ends after 15 s', { skip: yok }, async (t) => {
  const { sayfa, baglam } = await ac(t);
  assert.equal(await hataAdi(sayfa, () => window.__quorvin.cagir('seri.yaz', { k: 7, b64: 'AA==' })), 'InvalidStateError: InvalidStateError: port kapalı');
  assert.equal(await hataAdi(sayfa, () => window.__quorvin.cagir('seri.ac', { port: 'YOK' })), 'NetworkError: Seri port açılamadı: aygıt bulunamadı');
  assert.equal(await sayfa.evaluate(() => window.__quorvin.cagir('dis', { url: 'javascript:alert(1)' })), true);
  await baglam.clock.install();
  const bekleyen = sayfa.evaluate(() => window.__quorvin.cagir('bilinmeyen').catch((e) => `${e.name}: ${e.message}`));
  await sayfa.waitForTimeout(100);
  await baglam.clock.runFor(15000);
  assert.equal(await bekleyen, 'NetworkError: Yanıt alınamadı');
});

// Page-side cases of a real page's habits, each against the real dispatcher.
const sayfaAliskanliklari = [
  {
    ad: 'answers of a document reloaded during a burst never reach the next one (with and without the window hook)',
    async calis(t) {
      for (const belgeKancasi of [true, false]) {
        const sonraki = ADRES + 'sonraki';
        const { sayfa, vekil } = await ac(t, {
          belgeKancasi,
          sayfalar: {
            [sonraki]: sayfaHtml('Sonraki', `<script>
              window.__sonuc = new Promise((coz) => addEventListener('DOMContentLoaded', () =>
                coz(Promise.all(Array.from({ length: 400 }, () => window.__quorvin.cagir('surum').catch((e) => e.name)))))) ;
            </script>`),
          },
        });
        // Slow list requests of this document are still under way when the next one asks as many.
        vekil.yaz({ gecikme: 20 });
        await sayfa.evaluate((s) => {
          for (let i = 0; i < 400; i++) window.__quorvin.cagir('seri.liste').catch(() => {});
          setTimeout(() => location.assign(s), 0);
        }, sonraki);
        await sayfa.waitForURL(sonraki);
        const sonuc = await sayfa.evaluate(() => window.__sonuc);
        const yanlis = sonuc.filter((r) => !r || r.urun !== 'ravik');
        assert.deepEqual(yanlis.slice(0, 3), [], `hook ${belgeKancasi}: ${yanlis.length} answers of the earlier document`);
      }
    },
  },
  {
    ad: 'a second open() while one is pending or open rejects at once and sends nothing',
    async calis(t) {
      const { sayfa, vekil } = await ac(t);
      vekil.yaz({ portlar: [{ ad: 'COM3', aciklama: '' }] });
      const r = await sayfa.evaluate(async () => {
        const p = await navigator.serial.requestPort();
        const ilk = p.open({ baudRate: 9600 });
        const bekleyen = await p.open({ baudRate: 9600 }).then(() => 'acildi', (e) => `${e.name}: ${e.message}`);
        await ilk;
        const acik = await p.open({}).then(() => 'acildi', (e) => `${e.name}: ${e.message}`);
        await p.close();
        await p.open({});
        return [bekleyen, acik];
      });
      assert.deepEqual(r, ['InvalidStateError: A call to open() is already in progress.', 'InvalidStateError: The port is already open.']);
      await sayfa.waitForTimeout(100);
      assert.equal(vekil.eylemler.filter(turu('seri.ac')).length, 2, 'one device open per open() that went through');
    },
  },
  {
    ad: 'DataView, Uint16Array, ArrayBuffer and a view at an offset write their own bytes',
    async calis(t) {
      const { sayfa, vekil } = await ac(t);
      vekil.yaz({ portlar: [{ ad: 'COM3', aciklama: '' }] });
      const r = await sayfa.evaluate(async () => {
        const p = await navigator.serial.requestPort();
        await p.open({});
        const okuyucu = p.readable.getReader();
        const yazici = p.writable.getWriter();
        const tampon = new Uint8Array([9, 9, 0x41, 0x42, 0x43, 9]).buffer;
        const parcalar = [new DataView(tampon, 2, 3), new Uint16Array([0x4241]), tampon.slice(2, 4), new Uint8Array(tampon, 4, 1), [0x44]];
        const gelen = [];
        for (const parca of parcalar) {
          await yazici.write(parca);
          gelen.push([...(await okuyucu.read()).value]);
        }
        return gelen;
      });
      assert.deepEqual(r, [[0x41, 0x42, 0x43], [0x41, 0x42], [0x41, 0x42], [0x43], [0x44]]);
    },
  },
  {
    ad: 'rapid unread counts and notifications take effect in the order posted',
    async calis(t) {
      const { sayfa, vekil } = await ac(t);
      await vekil.eylemBekle(turu('okunmamis'));
      // One change per task, so that the title watcher sees each.
      await sayfa.evaluate(async () => {
        for (let i = 1; i <= 600; i++) {
          document.title = `(${i}) Gelen`;
          if (i % 6 === 0) new Notification(String(i));
          await new Promise((c) => setTimeout(c, 0));
        }
      });
      await vekil.eylemBekle((e) => e.tur === 'okunmamis' && e.n === 600);
      await vekil.eylemBekle((e) => e.tur === 'bildirim' && e.baslik === '600');
      const sayilar = vekil.eylemler.filter(turu('okunmamis')).map((e) => e.n);
      assert.deepEqual(sayilar, [0, ...Array.from({ length: 600 }, (_, i) => i + 1)]);
      const bildirimler = vekil.eylemler.filter(turu('bildirim')).map((e) => Number(e.baslik));
      assert.deepEqual(bildirimler, Array.from({ length: 100 }, (_, i) => (i + 1) * 6));
    },
  },
];
for (const d of sayfaAliskanliklari) test(d.ad, { skip: yok }, (t) => d.calis(t));
