// The page bridge in a real engine: headless Chromium with the shell's bridge script, and a test
// bridge in place of the embedded window's web-message channel. `window.chrome.webview.postMessage`
// hands each message (as JSON text, as the window would) over loopback to kopru_vekil_sunucu, a
// test executable around the real dispatcher; its page-script runner sends the scripts back and
// they run in the page, where they call window.__quorvinAl. Pages are served from memory by
// request routing and every host name resolves nowhere, so nothing leaves the machine.
import { spawn } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const burasi = path.dirname(fileURLToPath(import.meta.url));
const buildKlasoru = process.env.QUORVIN_BUILD_KLASORU || path.resolve(burasi, '../../build/linux');
// A Windows build's stand-in (kopru_vekil_sunucu.exe) runs under Wine.
const vekilYolu = path.join(buildKlasoru, 'testler', 'kopru_vekil_sunucu');
const wineIle = !fs.existsSync(vekilYolu) && fs.existsSync(vekilYolu + '.exe');
export const VEKIL = wineIle ? vekilYolu + '.exe' : vekilYolu;
export const ADRES = 'http://uygulama.test/';

export function tarayiciBaslat() {
  return chromium.launch({
    executablePath: process.env.KONSOL_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--host-resolver-rules=MAP * ~NOTFOUND'],
  });
}

export const sayfaHtml = (baslik, govde = '') =>
  `<!doctype html><html lang="tr"><head><meta charset="utf-8"><title>${baslik}</title></head><body>${govde}</body></html>`;

/** Starts the dispatcher stand-in; resolves once connected. */
export async function vekilBaslat({ ortam = {}, adres = ADRES } = {}) {
  const veri = fs.mkdtempSync(path.join(os.tmpdir(), 'kopru-'));
  const surec = spawn(wineIle ? 'wine' : VEKIL, wineIle ? [VEKIL, adres] : [adres], {
    env: { ...process.env, QUORVIN_VERI: veri, QUORVIN_BULUT_ADRES: '', ...ortam },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const port = await new Promise((coz, reddet) => {
    let cikti = '';
    surec.stdout.on('data', (d) => {
      cikti += d;
      const m = /port (\d+)/.exec(cikti);
      if (m) coz(Number(m[1]));
    });
    surec.on('exit', (k) => reddet(new Error(`kopru_vekil_sunucu ended (${k})`)));
  });
  const soket = net.connect(port, '127.0.0.1');
  await new Promise((coz, reddet) => { soket.once('connect', coz); soket.once('error', reddet); });
  soket.setNoDelay(true);

  const eylemler = [];
  const dinleyiciler = new Set();
  let betikBekleyen = null;
  let tampon = '';
  let calistir = () => {};
  soket.on('data', (d) => {
    tampon += d;
    let i;
    while ((i = tampon.indexOf('\n')) >= 0) {
      const m = JSON.parse(tampon.slice(0, i));
      tampon = tampon.slice(i + 1);
      if ('calistir' in m) calistir(m.calistir);
      else if ('ileti' in m) calistir({ ileti: m.ileti });
      else if ('betik' in m) betikBekleyen?.(m.betik);
      else if ('eylem' in m) {
        eylemler.push(m.eylem);
        for (const f of dinleyiciler) f();
      }
    }
  });
  const yaz = (m) => soket.write(JSON.stringify(m) + '\n');
  return {
    veri,
    eylemler,
    yaz,
    betik: () => new Promise((coz) => { betikBekleyen = coz; yaz({ betik: true }); }),
    runnerKur: (f) => { calistir = f; },
    /** Waits for an action for which `kosul` holds, and returns it. */
    eylemBekle(kosul, sure = 5000) {
      return new Promise((coz, reddet) => {
        const bak = () => {
          const e = eylemler.find(kosul);
          if (!e) return false;
          dinleyiciler.delete(bak);
          clearTimeout(z);
          coz(e);
          return true;
        };
        const z = setTimeout(() => { dinleyiciler.delete(bak); reddet(new Error('no such action: ' + kosul)); }, sure);
        if (!bak()) dinleyiciler.add(bak);
      });
    },
    async kapat() {
      soket.end();
      await new Promise((coz) => { if (surec.exitCode !== null) coz(); else surec.once('exit', coz); setTimeout(() => { surec.kill('SIGKILL'); coz(); }, 3000); });
      fs.rmSync(veri, { recursive: true, force: true });
    },
  };
}

/**
 * A browser context with the bridge: the test bridge first, then the shell's script, in every
 * document and frame (as the embedded window adds it). `sayfalar` maps URLs to HTML.
 * `yankiYanit` (for measuring the carrying alone): answers each message text here with a script,
 * in place of the dispatcher. `belgeKancasi` (on unless false): a new top-level document tells
 * the dispatcher first, as the window's document-change hook does.
 * Returns { sayfa, vekil, betik, hatalar, baglam }.
 */
export async function kopruSayfasi(t, tarayici, { sayfalar = {}, ortam, adres, ek, yankiYanit, belgeKancasi = true } = {}) {
  const vekil = await vekilBaslat({ ortam, adres });
  const betik = await vekil.betik();
  const baglam = await tarayici.newContext({ viewport: { width: 1100, height: 760 }, locale: 'tr-TR', reducedMotion: 'reduce' });
  await baglam.route('**/*', (r) => {
    const u = r.request().url();
    const govde = sayfalar[u] ?? sayfaHtml('Panel', '<h1>Panel</h1>');
    return r.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: govde });
  });
  // Messages leave the page as JSON text, with the address of the frame that posted them; those
  // posted in one task travel together (one binding call), and reach the dispatcher one by one.
  await baglam.exposeBinding('__kopruIlet', (kaynak, toplu) => {
    for (const metin of JSON.parse(toplu)) {
      if (yankiYanit) calistir(yankiYanit(metin));
      else vekil.yaz({ ileti: metin, kaynak: kaynak.frame.url() });
    }
  });
  // Called before anything of the document reaches the channel, on the same connection.
  await baglam.exposeBinding('__kopruBelge', () => { if (belgeKancasi) vekil.yaz({ belge: true }); });
  await baglam.addInitScript(() => {
    // A tab's first blank page is no document of the application: no channel there.
    if (location.protocol === 'about:') return;
    if (window.top === window) window.__kopruBelge();
    let giden = [];
    const gonder = () => {
      const l = giden;
      giden = [];
      window.__kopruIlet(JSON.stringify(l));
    };
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage: (m) => {
        if (giden.push(JSON.stringify(m)) === 1) queueMicrotask(gonder);
      },
    };
  });
  if (ek) await baglam.addInitScript(ek);
  await baglam.addInitScript(betik);
  const sayfa = await baglam.newPage();
  const hatalar = [];
  sayfa.on('pageerror', (e) => hatalar.push(String(e)));

  // The runner: scripts arriving together run in one evaluation, in order (as a UI queue drains);
  // messages in a row go to the receiver as one array, as the window gathers them.
  let kuyruk = [];
  const topla = (liste) => {
    const parcalar = [];
    let dizi = null;
    for (const s of liste) {
      if (typeof s === 'object') {
        if (!dizi) parcalar.push((dizi = []));
        dizi.push(s.ileti);
      } else {
        dizi = null;
        parcalar.push(s);
      }
    }
    return parcalar.map((p) => (Array.isArray(p) ? `__quorvinAl([${p.join(',')}])` : p)).join(';\n');
  };
  let zincir = Promise.resolve();
  vekil.runnerKur(calistir);
  function calistir(s) {
    if (s === null) return;
    kuyruk.push(s);
    if (kuyruk.length > 1) return;
    zincir = zincir.then(() => new Promise((coz) => setImmediate(coz))).then(() => {
      const toplu = topla(kuyruk);
      kuyruk = [];
      return sayfa.evaluate(toplu).catch(() => {});  // a document that is gone loses them
    });
  }
  t.after(async () => {
    await baglam.close();
    await vekil.kapat();
  });
  return { sayfa, vekil, betik, hatalar, baglam };
}
