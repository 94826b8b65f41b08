// Shared pieces of the page tests: Debian's Chromium through playwright-core, one
// console and one page per test, and what the page sent and did wrong on the way.
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { konsolAc, DuzenlenemezHata } from './konsol_sunucu.mjs';

export const MASAUSTU = { width: 1100, height: 760 };
export const DAR = { width: 390, height: 844 };

export function tarayiciBaslat() {
  return chromium.launch({
    executablePath: process.env.KONSOL_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/**
 * Opens a console in the scenario and the page in a fresh browser context.
 * Returns null (the test is skipped) when the chosen console cannot be put into it.
 * The page must end without script errors and content-security violations, and the program
 * without a message box.
 */
export async function konsolSayfasi(t, tarayici, senaryo, gorunum = MASAUSTU) {
  let konsol;
  try {
    konsol = await konsolAc(senaryo);
  } catch (e) {
    if (e instanceof DuzenlenemezHata) { t.skip(e.message); return null; }
    throw e;
  }
  // Reduced motion: styles are read at their end values, not halfway through a transition.
  const baglam = await tarayici.newContext({ viewport: gorunum, locale: 'tr-TR', reducedMotion: 'reduce' });
  await baglam.addInitScript(() => {
    window.__ihlaller = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__ihlaller.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  const sayfa = await baglam.newPage();
  const hatalar = [];
  sayfa.on('pageerror', (e) => hatalar.push(String(e)));
  // Every operation call with its body and times, as the page sent it.
  const istekler = [];
  sayfa.on('request', (r) => {
    if (r.method() !== 'POST') return;
    const kayit = { islem: new URL(r.url()).pathname.replace(/^\/+|\/+$/g, ''), govde: r.postDataJSON(), basla: Date.now(), bitis: null };
    istekler.push(kayit);
    r.response().then(() => { kayit.bitis = Date.now(); }, () => {});
  });
  let kapandi = false;
  const kapat = async () => {
    if (kapandi) return;
    kapandi = true;
    const ihlaller = await sayfa.evaluate(() => window.__ihlaller).catch(() => []);
    await baglam.close();
    const kutular = konsol.mesajKutulari();
    await konsol.kapat();
    assert.deepEqual(hatalar, [], 'script errors on the page');
    assert.deepEqual(ihlaller, [], 'content security policy violations');
    assert.equal(kutular, '', 'message boxes of the program');
  };
  t.after(kapat);
  const yanit = await sayfa.goto(konsol.adres);
  return { konsol, sayfa, istekler, yanit, kapat, islemler: () => istekler.map((i) => i.islem) };
}

export const gorunur = (sayfa, secici) => sayfa.locator(secici).isVisible();

/**
 * Waits for the message box in the given style and returns its text. A text ending in "…"
 * says that an action is still running (in the waiting style too): its answer replaces it.
 */
export async function mesajBekle(sayfa, tur) {
  await sayfa.waitForFunction((t) => {
    const k = document.getElementById('mesaj');
    return k.classList.contains(t) && k.checkVisibility() && !k.textContent.endsWith('…');
  }, tur);
  return sayfa.locator('#mesaj').innerText();
}

export async function bolumBekle(sayfa, s) {
  await sayfa.locator(`[data-s="${s}"]`).waitFor({ state: 'visible' });
}

export function adimDurumlari(sayfa) {
  return sayfa.$$eval('#adimlar [data-a]', (l) => l.map((li) => (li.classList.contains('bitti') ? 'bitti' : li.classList.contains('etkin') ? 'etkin' : '')));
}

export function ozetSatirlari(sayfa, id) {
  return sayfa.$$eval(`#${id} > div`, (l) => l.map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent]));
}

export function dugme(sayfa, ad) {
  return sayfa.getByRole('button', { name: ad, exact: true });
}
