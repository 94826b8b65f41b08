// The shell's surroundings that a test arranges the same way for the real console
// and for its stand-in: files in the data folder, local times, log lines.
import fs from 'node:fs';
import path from 'node:path';

const iki = (n) => String(n).padStart(2, '0');

// Local time with offset, whole seconds: 2025-03-07T18:30:05+03:00.
export function yerelZaman(t = new Date()) {
  const fark = -t.getTimezoneOffset();
  const isaret = fark >= 0 ? '+' : '-';
  const f = Math.abs(fark);
  return `${t.getFullYear()}-${iki(t.getMonth() + 1)}-${iki(t.getDate())}T${iki(t.getHours())}:${iki(t.getMinutes())}:${iki(t.getSeconds())}` +
    `${isaret}${iki(Math.floor(f / 60))}:${iki(f % 60)}`;
}

export function damga(t = new Date()) {
  return `${t.getFullYear()}${iki(t.getMonth() + 1)}${iki(t.getDate())}-${iki(t.getHours())}${iki(t.getMinutes())}${iki(t.getSeconds())}`;
}

export function gunlukYaz(veriKlasoru, metin, t = new Date()) {
  const klasor = path.join(veriKlasoru, 'gunluk');
  fs.mkdirSync(klasor, { recursive: true });
  const ad = `${t.getFullYear()}-${iki(t.getMonth() + 1)}.log`;
  const zaman = `${t.getFullYear()}-${iki(t.getMonth() + 1)}-${iki(t.getDate())} ${iki(t.getHours())}:${iki(t.getMinutes())}:${iki(t.getSeconds())}`;
  fs.appendFileSync(path.join(klasor, ad), `${zaman} ${metin}\n`, { mode: 0o600 });
}

export function durumOku(veriKlasoru) {
  try {
    const d = JSON.parse(fs.readFileSync(path.join(veriKlasoru, 'durum.json'), 'utf8'));
    return d && typeof d === 'object' && !Array.isArray(d) ? d : {};
  } catch {
    return {};
  }
}

export function durumYaz(veriKlasoru, durum) {
  const yol = path.join(veriKlasoru, 'durum.json');
  fs.writeFileSync(yol + '.tmp', Object.keys(durum).length ? JSON.stringify(durum, null, 1) : '{}', { mode: 0o600 });
  fs.renameSync(yol + '.tmp', yol);
}

// Lays out a data folder: an open sign-in period, a kiosk preference and the hosted
// application's logs. (The company setup is each console's own business.)
export function veriKlasoruHazirla(veriKlasoru, s) {
  for (const k of ['depo/logs', 'yedekler', 'gunluk']) fs.mkdirSync(path.join(veriKlasoru, k), { recursive: true });
  const durum = {};
  if (s.servisAcik) durum.servis_bitis = yerelZaman(new Date(Date.now() + 4 * 3600 * 1000));
  if (typeof s.kiosk === 'boolean') durum.kiosk = s.kiosk;
  if (Object.keys(durum).length) durumYaz(veriKlasoru, durum);
  const loglar = path.join(veriKlasoru, 'depo', 'logs');
  if (s.gunlukler?.php) fs.writeFileSync(path.join(loglar, 'php-hata.log'), s.gunlukler.php);
  if (s.gunlukler?.uygulama) fs.writeFileSync(path.join(loglar, 'uygulama.log'), s.gunlukler.uygulama);
}
