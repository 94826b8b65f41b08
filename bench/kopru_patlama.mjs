// A burst of 10,000 requests from a page in headless Chromium, every reply matched by its number:
//  - bridge: window.__quorvin.cagir('surum') through the test bridge of tests/sayfa/kopru_vekil.mjs
//    to the real dispatcher (kopru_vekil_sunucu) and back through window.__quorvinAl;
//  - harness echo: the same test bridge, answered by this script at once (the carrying alone);
//  - postMessage echo: the page posts to itself and answers from its own message listener
//    (the engine's plain message rate).
// Runs are interleaved; medians with the spread over the runs.
//   node bench/kopru_patlama.mjs [requests, default 10000] [runs, default 5]
import { tarayiciBaslat, kopruSayfasi } from '../tests/sayfa/kopru_vekil.mjs';

const adet = Number(process.argv[2] || 10000);
const tur = Number(process.argv[3] || 5);
const tarayici = await tarayiciBaslat();
const bitenler = [];
const t = { after: (f) => bitenler.push(f) };

const s = await kopruSayfasi(t, tarayici);
await s.sayfa.goto('http://uygulama.test/panel');
await s.sayfa.waitForFunction(() => !!window.__quorvin);

// The harness echo: a second context whose messages this script answers itself.
const yanki = await kopruSayfasi(t, tarayici, {
  yankiYanit: (metin) => {
    // One message, or the page script's batch of them: each answered on its own.
    const j = JSON.parse(metin);
    const yanitlar = (Array.isArray(j) ? j : [j]).filter((m) => m && m.n)
      // The document key goes back with the answer, as the dispatcher's does.
      .map((m) => JSON.stringify({ n: m.n, ok: true, veri: { urun: 'ravik', ad: 'RAVIK Kasa', surum: '2.2.0' }, b: m.b }));
    return yanitlar.length ? `window.__quorvinAl && window.__quorvinAl([${yanitlar.join(',')}])` : null;
  },
});
await yanki.sayfa.goto('http://uygulama.test/panel');
await yanki.sayfa.waitForFunction(() => !!window.__quorvin);

const patlama = (sayfa) => sayfa.evaluate(async (adet) => {
  const bas = performance.now();
  const l = [];
  for (let i = 0; i < adet; i++) l.push(window.__quorvin.cagir('surum'));
  const sonuc = await Promise.allSettled(l);
  const sure = performance.now() - bas;
  const dogru = sonuc.filter((r) => r.status === 'fulfilled' && r.value && r.value.urun === 'ravik').length;
  return { sure, dogru };
}, adet);

const postMessageYanki = (sayfa) => sayfa.evaluate(async (adet) => {
  const bekleyen = new Map();
  const al = (e) => {
    const m = e.data;
    if (m && m.soru) window.postMessage({ n: m.n, ok: true, veri: { urun: 'ravik' } }, '*');
    else if (m && m.n && bekleyen.has(m.n)) { bekleyen.get(m.n)(m.veri); bekleyen.delete(m.n); }
  };
  window.addEventListener('message', al);
  const bas = performance.now();
  const l = [];
  for (let n = 1; n <= adet; n++) {
    l.push(new Promise((c) => bekleyen.set(n, c)));
    window.postMessage({ soru: true, t: 'surum', n }, '*');
  }
  const sonuc = await Promise.all(l);
  const sure = performance.now() - bas;
  window.removeEventListener('message', al);
  return { sure, dogru: sonuc.filter((v) => v.urun === 'ravik').length };
}, adet);

const olcumler = { kopru: [], yanki: [], postMessage: [] };
await patlama(s.sayfa);  // warm-up
for (let i = 0; i < tur; i++) {
  olcumler.kopru.push(await patlama(s.sayfa));
  olcumler.yanki.push(await patlama(yanki.sayfa));
  olcumler.postMessage.push(await postMessageYanki(s.sayfa));
}
const ozet = (l) => {
  const h = l.map((o) => (adet / o.sure) * 1000).sort((a, b) => a - b);
  return { medyan: h[Math.floor(h.length / 2)], en_az: h[0], en_cok: h.at(-1), kayip: l.reduce((a, o) => a + adet - o.dogru, 0) };
};
const satir = (ad, o) => console.log(`${ad.padEnd(34)} ${Math.round(o.medyan).toString().padStart(8)} msg/s  (runs ${Math.round(o.en_az)}-${Math.round(o.en_cok)})  unmatched ${o.kayip}`);
const k = ozet(olcumler.kopru), y = ozet(olcumler.yanki), p = ozet(olcumler.postMessage);
console.log(`${adet} requests x ${tur} runs, Chromium ${tarayici.version()}`);
satir('bridge, real dispatcher', k);
satir('harness echo (same carrying)', y);
satir('plain postMessage echo', p);
console.log(`ratio bridge / harness echo: ${(k.medyan / y.medyan).toFixed(2)}; bridge / postMessage: ${(k.medyan / p.medyan).toFixed(3)}`);
console.log(`goal >= 10000 msg/s with none lost: ${k.medyan >= 10000 && k.kayip === 0 ? 'met' : 'NOT met'}`);
for (const f of bitenler.reverse()) await f();
await tarayici.close();
// A reference that loses replies measures nothing (each lost one waits out the page's time-out).
if (y.kayip || p.kayip) {
  console.error('reference runs lost replies: the figures are not comparable');
  process.exitCode = 1;
}
