// Opens a console for a page test and says where it is.
//   KONSOL_SUNUCU=vekil  (default) the loopback stand-in of konsol_vekil_sunucu.mjs
//   KONSOL_SUNUCU=gercek the real program: $QUORVIN_BUILD_KLASORU/nakro, in setup mode
//                        (no argument) or with --servis
// Either way the data folder and the vendor API (a loopback stand-in) are arranged
// the same, so one scenario means the same to both.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { apiVekilBaslat } from './api_vekil_sunucu.mjs';
import { vekilKonsolBaslat } from './konsol_vekil_sunucu.mjs';
import { veriKlasoruHazirla } from './dunya.mjs';

const burasi = path.dirname(fileURLToPath(import.meta.url));
export const SUNUCU_TURU = process.env.KONSOL_SUNUCU || 'vekil';
if (!['vekil', 'gercek'].includes(SUNUCU_TURU)) throw new Error(`KONSOL_SUNUCU must be vekil or gercek, not ${SUNUCU_TURU}`);

// Names under which the program may look for a browser on PATH; all lead to the stand-in.
const TARAYICI_ADLARI = ['microsoft-edge', 'microsoft-edge-stable', 'google-chrome', 'google-chrome-stable',
  'chromium', 'chromium-stable', 'chromium-browser', 'chromium-browser-stable'];

/** A scenario that the chosen console cannot be put into; the test skips. */
export class DuzenlenemezHata extends Error {}

const bekle = (ms) => new Promise((r) => setTimeout(r, ms));
const yasiyor = (pid) => { try { process.kill(pid, 0); return true; } catch { return false; } };

function pathtaVar(ad) {
  return (process.env.PATH || '').split(':').some((k) => k && fs.existsSync(path.join(k, ad)));
}

/**
 * senaryo:
 *   kip            "kurulum" | "servis"
 *   bilesenHazir   the PHP runtime is there (default true)
 *   hazirliklar    scripted preparation attempts (stand-in only)
 *   kurulu         config.php exists
 *   servisAcik     a sign-in period is open
 *   kiosk          stored kiosk preference
 *   gunlukler      {php, uygulama}: the hosted application's logs
 *   api            vendor API stand-in settings (codes, update answer)
 *   firmaKurulabilir the test needs a company setup that succeeds
 *   bilgiGecikmesi delay of every status answer (stand-in only)
 *   cihaz, isletim names the stand-in reports; the real program reports its own,
 *                  so tests compare with the returned cihaz
 * Returns { adres, cihaz, veriKlasoru, api, tamamlandi(ms), kapat() }.
 */
export async function konsolAc(senaryo = {}) {
  const s = { kip: 'kurulum', bilesenHazir: true, ...senaryo };
  if (SUNUCU_TURU === 'gercek') gercekteOlurMu(s);
  const kok = fs.mkdtempSync(path.join(os.tmpdir(), 'konsol-sayfa-'));
  const veriKlasoru = path.join(kok, 'veri');
  veriKlasoruHazirla(veriKlasoru, s);
  const api = await apiVekilBaslat(s.api);
  const temizle = () => fs.rmSync(kok, { recursive: true, force: true });
  try {
    const k = SUNUCU_TURU === 'gercek' ? await gercekAc(s, kok, veriKlasoru, api) : await vekilAc(s, veriKlasoru, api);
    return {
      ...k,
      veriKlasoru,
      api,
      kapat: async () => { await k.kapat(); await api.kapat(); temizle(); },
    };
  } catch (e) {
    await api.kapat();
    temizle();
    throw e;
  }
}

async function vekilAc(s, veriKlasoru, api) {
  const cihaz = s.cihaz ?? 'KASA-01';
  const v = await vekilKonsolBaslat({
    veriKlasoru, sunucu: api.adres, kip: s.kip, bilesenHazir: s.bilesenHazir, hazirliklar: s.hazirliklar,
    cihaz, isletim: s.isletim, bilgiGecikmesi: s.bilgiGecikmesi,
  });
  return {
    adres: v.adres,
    cihaz,
    tamamlandi: (ms) => Promise.race([v.tamamlandi, bekle(ms).then(() => false)]),
    kapat: v.kapat,
  };
}

function gercekteOlurMu(s) {
  if (s.hazirliklar || s.bilgiGecikmesi) {
    throw new DuzenlenemezHata('scripted preparation and delays exist only in the stand-in');
  }
  if (s.kip === 'kurulum' && !s.bilesenHazir) {
    // The real preparation would reach for the PHP download host.
    throw new DuzenlenemezHata('missing components would make the real program download PHP');
  }
  if (s.kip === 'kurulum' && s.kurulu) {
    throw new DuzenlenemezHata('once set up, the real program starts the application instead of the console');
  }
  if (s.kip === 'kurulum' && !pathtaVar('php')) throw new DuzenlenemezHata('no php on PATH');
  if (s.firmaKurulabilir && !process.env.QUORVIN_UYGULAMA) {
    throw new DuzenlenemezHata('QUORVIN_UYGULAMA must name a hosted application for a company setup');
  }
}

async function gercekAc(s, kok, veriKlasoru, api) {
  const build = process.env.QUORVIN_BUILD_KLASORU;
  if (!build) throw new Error('KONSOL_SUNUCU=gercek needs QUORVIN_BUILD_KLASORU');
  const program = path.resolve(build, 'nakro');
  const bin = path.join(kok, 'bin');
  const kayit = path.join(kok, 'tarayici');
  const programKlasoru = path.join(kok, 'program');
  for (const k of [bin, kayit, programKlasoru]) fs.mkdirSync(k, { recursive: true });
  for (const ad of TARAYICI_ADLARI) fs.symlinkSync(path.join(burasi, 'tarayici_vekil.sh'), path.join(bin, ad));

  const env = {
    ...process.env,
    PATH: `${bin}:${process.env.PATH}`,
    QUORVIN_VERI: veriKlasoru,
    QUORVIN_PROGRAM: programKlasoru,
    QUORVIN_SUNUCU: api.adres,
    QUORVIN_TARAYICI: '1',
    KONSOL_TARAYICI_KAYIT: kayit,
  };
  const cikti = [];
  const cocuk = spawn(program, s.kip === 'servis' ? ['--servis'] : [], { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  cocuk.stdout.on('data', (d) => cikti.push(d));
  cocuk.stderr.on('data', (d) => cikti.push(d));
  let bitti = null;
  cocuk.on('exit', (kod, sinyal) => { bitti = sinyal ?? `status ${kod}`; });

  const tarayicilar = () => fs.readdirSync(kayit).filter((a) => a.endsWith('.args')).map((a) => ({
    pid: Number(a.slice(0, -5)),
    argumanlar: fs.readFileSync(path.join(kayit, a), 'utf8').split('\0').slice(1, -1),
  }));
  const oldur = () => {
    try { process.kill(-cocuk.pid, 'SIGKILL'); } catch { /* gone */ }
    for (const t of tarayicilar()) { try { process.kill(t.pid, 'SIGKILL'); } catch { /* gone */ } }
  };

  // The console window is the browser started with the console's own profile.
  let pencere;
  for (const son = Date.now() + 20000; !pencere && Date.now() < son && !bitti; await bekle(50)) {
    pencere = tarayicilar().find((t) => t.argumanlar.some((a) => a.startsWith('--user-data-dir=') && a.endsWith('pencere-sihirbaz')));
  }
  if (!pencere) {
    oldur();
    const nasil = bitti ? `it ended (${bitti})` : 'within 20 s';
    throw new Error(`the program opened no console window, ${nasil}; its output:\n${Buffer.concat(cikti).toString()}`);
  }
  const app = pencere.argumanlar.find((a) => a.startsWith('--app='));
  return {
    adres: app.slice('--app='.length),
    cihaz: os.hostname(),
    tamamlandi: async (ms) => {
      for (const son = Date.now() + ms; Date.now() < son; await bekle(50)) if (!yasiyor(pencere.pid)) return true;
      return false;
    },
    kapat: async () => { oldur(); await bekle(50); },
  };
}
