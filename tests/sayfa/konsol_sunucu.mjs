// Opens a console for a page test and says where it is: the real program,
// $QUORVIN_BUILD_KLASORU/nakro (default build/linux of this checkout), in setup mode (no
// argument) or with --servis, with the sample hosted application and the real PHP. A scenario
// with `adimliHazirlik` (the stepped PHP download of the Windows build, which the Linux program
// does not have) gets testler/sayfa_konsolu instead: the same console server and operations,
// with the portable installation run against a slow loopback download host.
// Either way the data folder and the vendor API (a loopback stand-in) are arranged the same.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { apiVekilBaslat } from './api_vekil_sunucu.mjs';
import { veriKlasoruHazirla, durumOku, durumYaz } from './dunya.mjs';

const burasi = path.dirname(fileURLToPath(import.meta.url));
const KOK = path.resolve(burasi, '../..');
const BUILD = path.resolve(process.env.QUORVIN_BUILD_KLASORU || path.join(KOK, 'build/linux'));

// The company that a scenario with `kurulu` gets, created through the real console.
export const FIRMA = { firma: 'Deneme Market', ad: 'Ayşe Yılmaz', telefon: '0555 111 22 33', eposta: 'ayse@example.com', parola: 'gizli-parola' };

// Names under which the program may look for a browser on PATH; all lead to the stand-in.
const TARAYICI_ADLARI = ['microsoft-edge', 'microsoft-edge-stable', 'google-chrome', 'google-chrome-stable',
  'chromium', 'chromium-stable', 'chromium-browser', 'chromium-browser-stable'];

/** A scenario that the chosen console cannot be put into; the test skips. */
export class DuzenlenemezHata extends Error {}

const bekle = (ms) => new Promise((r) => setTimeout(r, ms));

// Programs still running, ended when this process ends whatever the way.
const calisanlar = new Set();
process.on('exit', () => { for (const oldur of calisanlar) oldur(); });

function yolda(ad) {
  for (const k of (process.env.PATH || '').split(':')) {
    const yol = k && path.join(k, ad);
    if (yol && fs.existsSync(yol)) return yol;
  }
  return '';
}

function bosPort() {
  return new Promise((tamam, hata) => {
    const s = net.createServer();
    s.once('error', hata);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => tamam(port)); });
  });
}

/**
 * senaryo:
 *   kip            "kurulum" | "servis"
 *   adimliHazirlik the preparation downloads PHP step by step (testler/sayfa_konsolu)
 *   bilesenHazir   the PHP runtime is there (default true); without it no php is on PATH
 *   kurulu         the company is set up (the real program: through its console's firma-kur)
 *   servisAcik     a sign-in period is open
 *   kiosk          stored kiosk preference
 *   gunlukler      {php, uygulama}: the hosted application's logs
 *   api            vendor API stand-in settings (codes, update answer)
 *   kurulumVekili  the update download is the stand-in installer of the build, which
 *                  records its switches
 *   bilgiGecikmesi delay of every status answer (with adimliHazirlik only)
 * Returns { adres, cihaz, tur, veriKlasoru, api, tamamlandi(ms), uygulamaAdresi(ms),
 *           phpYerlestir(), kurulumArgumanlari(), mesajKutulari(), kapat() }.
 */
export async function konsolAc(senaryo = {}) {
  const s = { kip: 'kurulum', bilesenHazir: true, ...senaryo };
  const tur = s.adimliHazirlik ? 'adimli' : 'gercek';
  if (s.bilgiGecikmesi && tur !== 'adimli') throw new DuzenlenemezHata('delayed status answers need adimliHazirlik');
  if (s.kurulumVekili) s.api = { ...s.api, kurulum: fs.readFileSync(path.join(BUILD, 'testler', 'kurulum_vekil')) };
  const kok = fs.mkdtempSync(path.join(os.tmpdir(), 'konsol-sayfa-'));
  const veriKlasoru = path.join(kok, 'veri');
  veriKlasoruHazirla(veriKlasoru, s);
  const api = await apiVekilBaslat(s.api);
  const temizle = () => fs.rmSync(kok, { recursive: true, force: true });
  try {
    const k = await gercekAc(s, kok, veriKlasoru, api);
    return {
      ...k,
      tur,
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

async function gercekAc(s, kok, veriKlasoru, api) {
  const program = path.join(BUILD, s.adimliHazirlik ? 'testler/sayfa_konsolu' : 'nakro');
  if (!fs.existsSync(program)) throw new Error(`no program at ${program}: build it first (cmake --preset linux)`);
  const php = yolda('php');
  if (!php) throw new DuzenlenemezHata('no php on PATH');
  if (s.adimliHazirlik && s.bilesenHazir) throw new DuzenlenemezHata('a stepped preparation needs the components missing');

  const k = (ad) => path.join(kok, ad);
  for (const ad of ['bin', 'yol', 'tarayici', 'program', 'calisma']) fs.mkdirSync(k(ad), { recursive: true, mode: 0o700 });
  for (const ad of TARAYICI_ADLARI) fs.symlinkSync(path.join(burasi, 'tarayici_vekil.sh'), path.join(k('bin'), ad));
  // PHP is the only other program on PATH, and only when the components are to be there.
  fs.symlinkSync(php, path.join(k('yol'), 'php'));
  // A port of this console's own: parallel tests never reach for the product's fixed one together.
  durumYaz(veriKlasoru, { ...durumOku(veriKlasoru), port: await bosPort() });

  const env = Object.fromEntries(Object.entries(process.env).filter(([a]) => !a.startsWith('QUORVIN_') && a !== 'LOCALAPPDATA'));
  Object.assign(env, {
    PATH: s.bilesenHazir ? `${k('bin')}:${k('yol')}` : k('bin'),
    QUORVIN_VERI: veriKlasoru,
    QUORVIN_PROGRAM: k('program'),
    QUORVIN_SUNUCU: api.adres,
    QUORVIN_UYGULAMA: path.join(KOK, 'uygulama'),
    QUORVIN_TARAYICI: '1',
    QUORVIN_TEST_MESAJ: k('mesaj.txt'),
    XDG_RUNTIME_DIR: k('calisma'),  // a single-instance lock of its own
    KONSOL_TARAYICI_KAYIT: k('tarayici'),
    QUORVIN_VEKIL_KURULUM: k('kurulum.txt'),  // read by the stand-in installer
  });
  const cikti = [];
  const argumanlar = s.adimliHazirlik ? [s.kip, php, String(s.bilgiGecikmesi ?? 0)] : s.kip === 'servis' ? ['--servis'] : [];
  // The stepped console runs until its standard input ends and prints its address.
  const cocuk = spawn(program, argumanlar, { env, detached: true, stdio: [s.adimliHazirlik ? 'pipe' : 'ignore', 'pipe', 'pipe'] });
  cocuk.stdout.on('data', (d) => cikti.push(d));
  cocuk.stderr.on('data', (d) => cikti.push(d));
  let bitti = null;
  const bitis = new Promise((tamam) => cocuk.on('exit', (kod, sinyal) => { bitti = sinyal ?? `status ${kod}`; tamam(); }));

  // Every browser window that the program opened, by the stand-in's pid.
  const pencereler = () => fs.readdirSync(k('tarayici')).filter((a) => a.endsWith('.args')).map((a) => ({
    pid: Number(a.slice(0, -5)),
    argumanlar: fs.readFileSync(path.join(k('tarayici'), a), 'utf8').split('\0').slice(1, -1),
  }));
  const profilli = (profil) => pencereler().find((p) => p.argumanlar.includes(`--user-data-dir=${path.join(veriKlasoru, `pencere-${profil}`)}`));
  const pencereBekle = async (profil, ms) => {
    let p;
    for (const son = Date.now() + ms; !(p = profilli(profil)) && Date.now() < son && !bitti; await bekle(50));
    return p ?? profilli(profil);
  };
  // The program, its PHP server and the stand-in windows share its process group.
  const oldur = () => {
    try { process.kill(-cocuk.pid, 'SIGKILL'); } catch { /* gone */ }
    for (const p of pencereler()) { try { process.kill(p.pid, 'SIGKILL'); } catch { /* gone */ } }
  };
  calisanlar.add(oldur);
  const ciktisi = () => Buffer.concat(cikti).toString();

  try {
    let adres, tamamlandi;
    if (s.adimliHazirlik) {
      for (const son = Date.now() + 20000; !/\n/.test(ciktisi()) && Date.now() < son && !bitti; await bekle(50));
      adres = ciktisi().split('\n')[0].trim();
      if (!adres.startsWith('http://')) throw new Error(`the stepped console printed no address; its output:\n${ciktisi()}`);
      tamamlandi = async (ms) => {
        for (const son = Date.now() + ms; Date.now() < son; await bekle(50)) if (/^tamam$/m.test(ciktisi())) return true;
        return false;
      };
    } else {
      // The console window is the browser started with the console's own profile.
      const pencere = await pencereBekle('sihirbaz', 20000);
      if (!pencere) throw new Error(`the program opened no console window, ${bitti ? `it ended (${bitti})` : 'within 20 s'}; its output:\n${ciktisi()}`);
      adres = pencere.argumanlar.find((a) => a.startsWith('--app=')).slice('--app='.length);
      tamamlandi = async (ms) => {
        for (const son = Date.now() + ms; Date.now() < son; await bekle(50)) if (!yasiyor(pencere.pid)) return true;
        return false;
      };
    }
    if (s.kurulu) await firmaKur(adres);
    return {
      adres,
      cihaz: os.hostname(),
      tamamlandi,
      // The application window that the program opens after "baslat".
      uygulamaAdresi: async (ms) => (await pencereBekle('uygulama', ms))?.argumanlar.find((a) => a.startsWith('--app='))?.slice('--app='.length) ?? null,
      // The user installs PHP: where the program looks for it first, in its data folder.
      phpYerlestir: () => {
        fs.mkdirSync(path.join(veriKlasoru, 'php'), { recursive: true });
        fs.symlinkSync(php, path.join(veriKlasoru, 'php', 'php'));
      },
      // The switches that the stand-in installer was started with; null before it ran.
      kurulumArgumanlari: () => { try { return fs.readFileSync(k('kurulum.txt'), 'utf8').split('\n').filter(Boolean); } catch { return null; } },
      mesajKutulari: () => { try { return fs.readFileSync(k('mesaj.txt'), 'utf8'); } catch { return ''; } },
      kapat: async () => {
        oldur();
        calisanlar.delete(oldur);
        await Promise.race([bitis, bekle(5000)]);
      },
    };
  } catch (e) {
    oldur();
    calisanlar.delete(oldur);
    throw e;
  }
}

function yasiyor(pid) {
  try {
    // A killed stand-in stays a zombie until the program reaps it.
    return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

// The company through the real console's own operation, as its page would send it: the token
// is the address's fragment.
async function firmaKur(adres) {
  const jeton = new URL(adres).hash.slice(1);
  if (!/^[A-Za-z0-9_-]{24}$/.test(jeton)) throw new Error(`no token in the console address ${adres}`);
  const y = await fetch(new URL('/firma-kur', adres), {
    method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Jeton': jeton }, body: JSON.stringify(FIRMA),
  });
  const cevap = await y.json();
  if (cevap.ok !== true) throw new Error(`the company setup failed: ${JSON.stringify(cevap)}`);
}
