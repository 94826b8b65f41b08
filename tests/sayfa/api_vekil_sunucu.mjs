// Stand-in for the maker's API service: the one outside party the console talks to.
// Loopback only; answers from the test's scenario and records what it was sent.
import crypto from 'node:crypto';
import http from 'node:http';

export async function apiVekilBaslat(ayar = {}) {
  const kodlar = (ayar.kodlar ?? ['ABCDE-12345']).map((k) => k.toUpperCase());
  const istekler = [];
  let surumSayisi = 0;
  const sunucu = http.createServer(async (istek, yanit) => {
    let govdeMetni = '';
    for await (const parca of istek) govdeMetni += parca;
    let govde = {};
    try { govde = JSON.parse(govdeMetni); } catch { /* keep empty */ }
    istekler.push({ yol: istek.url, govde });
    const gonder = (durum, nesne) => {
      yanit.writeHead(durum, { 'Content-Type': 'application/json; charset=utf-8' });
      yanit.end(JSON.stringify(nesne));
    };
    if (istek.method !== 'POST') return gonder(405, { ok: false, mesaj: 'POST bekleniyor.' });
    switch (istek.url) {
      case '/api/servis-dogrula':
        if (kodlar.includes(String(govde.kod ?? ''))) {
          return gonder(200, { ok: true, mesaj: ayar.girisMesaji ?? 'Servis girişi açıldı; 4 saat geçerli.' });
        }
        return gonder(401, { ok: false, mesaj: ayar.retMesaji ?? 'Servis kodu geçersiz veya süresi dolmuş.' });
      case '/api/surum': {
        // A list answers one check after another, its last answer repeating.
        const s = ayar.surum ?? { ok: true, guncelleme: false };
        return gonder(200, Array.isArray(s) ? s[Math.min(surumSayisi++, s.length - 1)] : s);
      }
      case '/api/surum-indir':
        // The installer's bytes when the scenario gives them, else a refusal that the console
        // must pass on.
        if (ayar.kurulum) {
          const sha = crypto.createHash('sha256').update(ayar.kurulum).digest('hex');
          yanit.writeHead(200, { 'Content-Type': 'application/octet-stream', 'X-Content-SHA256': sha });
          return yanit.end(ayar.kurulum);
        }
        return gonder(200, { ok: false, mesaj: ayar.indirmeRet ?? 'Bu sürüm şu an indirilemiyor.' });
      default:
        return gonder(404, { ok: false, mesaj: 'Bilinmeyen uç.' });
    }
  });
  await new Promise((tamam) => sunucu.listen(0, '127.0.0.1', tamam));
  return {
    adres: `http://127.0.0.1:${sunucu.address().port}`,
    istekler,
    kurulumBoyu: ayar.kurulum?.length ?? 0,
    kapat: () => new Promise((tamam) => { sunucu.closeAllConnections(); sunucu.close(tamam); }),
  };
}
