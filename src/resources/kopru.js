(function () {
  'use strict';
  // Installed once per document; a second run only refreshes the product object (done above).
  if (window.__quorvin) return;
  var urun = window.__quorvinUrun || {};

  var sira = 0;
  // This document's own key: request numbers start again in every document, so an answer or a
  // port event that carries another key was meant for an earlier one.
  var belge = (function () {
    var b = new Uint32Array(4);
    try {
      crypto.getRandomValues(b);
    } catch (e) {
      for (var i = 0; i < 4; i++) b[i] = Math.random() * 0x100000000;
    }
    return Array.prototype.map.call(b, function (x) { return x.toString(16); }).join('-');
  })();
  var bekleyen = new Map();
  var acik = new Map();
  var portNesneleri = new Map();
  var portDurumu = new WeakMap();
  var tamEkr = false;
  var kiosk = false;
  var sonSayi = -1;

  function yolla(nesne, metin) {
    var w = window.chrome && window.chrome.webview;
    if (w) {
      w.postMessage(nesne);
      return;
    }
    var k = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvin;
    if (k) k.postMessage(metin);
  }

  // What the page posts in one turn goes as one array: a burst then costs the engine and the
  // shell a few messages instead of thousands. A batch is closed at a megabyte or 1024 messages,
  // far below the shell's bounds of a message, and a larger message goes alone.
  var toplu = [];
  var topluMetin = [];
  var topluBoy = 0;
  function bosalt() {
    if (!toplu.length) return;
    if (toplu.length === 1) yolla(toplu[0], topluMetin[0]);
    else yolla(toplu, '[' + topluMetin.join(',') + ']');
    toplu = [];
    topluMetin = [];
    topluBoy = 0;
  }
  function gonder(m) {
    var s = JSON.stringify(m);
    if (s.length > 1048576) {
      bosalt();
      yolla(m, s);
      return;
    }
    if (!toplu.length) queueMicrotask(bosalt);
    toplu.push(m);
    topluMetin.push(s);
    topluBoy += s.length;
    if (topluBoy > 1048576 || toplu.length >= 1024) bosalt();
  }

  // One sweep a second ends the requests that waited 15 s: a timer per request would cost a
  // burst of them as much as the messages themselves.
  var sure = 15000;
  var supurge = 0;
  function supur() {
    var simdi = Date.now();
    bekleyen.forEach(function (b, n) {
      if (simdi - b[2] < sure) return;
      bekleyen.delete(n);
      b[1](new DOMException('Yanıt alınamadı', 'NetworkError'));
    });
    if (!bekleyen.size) {
      clearInterval(supurge);
      supurge = 0;
    }
  }

  function cagir(t, v) {
    return new Promise(function (coz, reddet) {
      var n = ++sira;
      bekleyen.set(n, [coz, reddet, Date.now()]);
      if (!supurge) supurge = setInterval(supur, 1000);
      // The fields of v as Object.assign would give them, the document's key last.
      var m = { t: t, n: n };
      if (v) for (var a in v) if (Object.prototype.hasOwnProperty.call(v, a)) m[a] = v[a];
      m.b = belge;
      gonder(m);
    });
  }

  function baytlar(b64) {
    var s = atob(b64);
    var b = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) b[i] = s.charCodeAt(i);
    return b;
  }

  // The bytes of any ArrayBuffer or view (its own range of its buffer); anything else goes
  // through the Uint8Array constructor, as an array of numbers does.
  function parcaBaytlari(p) {
    if (ArrayBuffer.isView(p)) return new Uint8Array(p.buffer, p.byteOffset, p.byteLength);
    if (p instanceof ArrayBuffer || (typeof SharedArrayBuffer !== 'undefined' && p instanceof SharedArrayBuffer)) return new Uint8Array(p);
    return new Uint8Array(p);
  }

  function b64(b) {
    var s = '';
    for (var i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
    return btoa(s);
  }

  // ---- serial ports ----------------------------------------------------------------------------

  function portSifirla(p) {
    var d = portDurumu.get(p);
    acik.delete(d.k);
    d.k = 0;
    d.denetci = null;
    p.readable = null;
    p.writable = null;
  }

  class SeriPort extends EventTarget {
    constructor(ad) {
      super();
      portDurumu.set(this, { ad: ad, k: 0, denetci: null, aciliyor: false });
      this.readable = null;
      this.writable = null;
    }

    getInfo() {
      return { quorvinPort: portDurumu.get(this).ad };
    }

    async open(o) {
      var d = portDurumu.get(this);
      if (d.k !== 0) throw new DOMException('The port is already open.', 'InvalidStateError');
      // Nothing is sent for a second call while the first waits: it would open the device twice.
      if (d.aciliyor) throw new DOMException('A call to open() is already in progress.', 'InvalidStateError');
      o = o || {};
      d.aciliyor = true;
      var k;
      try {
        k = await cagir('seri.ac', {
          port: d.ad,
          baud: o.baudRate || 9600,
          veri: o.dataBits || 8,
          parite: o.parity || 'none',
          dur: o.stopBits || 1,
        });
      } finally {
        d.aciliyor = false;
      }
      d.k = k;
      acik.set(k, this);
      this.readable = new ReadableStream({
        start: function (c) {
          d.denetci = c;
        },
      });
      // Each write completes when the shell has written it, so the stream sends the next only then.
      this.writable = new WritableStream({
        write: function (parca) {
          return cagir('seri.yaz', { k: k, b64: b64(parcaBaytlari(parca)) });
        },
      });
    }

    async close() {
      var d = portDurumu.get(this);
      if (d.k === 0) return;
      var k = d.k;
      try {
        if (d.denetci) d.denetci.close();
      } catch (e) {}
      portSifirla(this);
      try {
        await cagir('seri.kapat', { k: k });
      } catch (e) {}
    }
  }

  function portNesnesi(ad) {
    var p = portNesneleri.get(ad);
    if (!p) {
      p = new SeriPort(ad);
      portNesneleri.set(ad, p);
    }
    return p;
  }

  function hatirlanan() {
    try {
      var l = JSON.parse(localStorage.getItem('quorvinSeriPort'));
      return Array.isArray(l) ? l : [];
    } catch (e) {
      return [];
    }
  }

  function hatirla(ad) {
    try {
      var l = hatirlanan();
      if (l.indexOf(ad) < 0) {
        l.push(ad);
        localStorage.setItem('quorvinSeriPort', JSON.stringify(l));
      }
    } catch (e) {}
  }

  function el(etiket, stil, metin) {
    var e = document.createElement(etiket);
    if (stil) Object.assign(e.style, stil);
    // Values from the shell are text, never markup.
    if (metin !== undefined) e.textContent = metin;
    return e;
  }

  function portSec(liste) {
    return new Promise(function (coz) {
      var katman = el('div', {
        position: 'fixed',
        inset: '0',
        background: 'rgba(15,23,42,.55)',
        zIndex: '2147483647',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        fontFamily: 'system-ui, sans-serif',
      });
      var kart = el('div', {
        background: '#fff',
        color: '#111827',
        borderRadius: '14px',
        padding: '20px',
        minWidth: '340px',
        maxWidth: '90vw',
        boxSizing: 'border-box',
        boxShadow: '0 24px 64px rgba(0,0,0,.35)',
      });
      kart.appendChild(el('div', { fontSize: '16px', fontWeight: '600', marginBottom: '6px' }, 'Terazi / seri cihaz seçin'));
      kart.appendChild(
        el('div', { fontSize: '13px', color: '#6b7280', marginBottom: '14px' }, 'Cihazın bağlı olduğu portu seçin. Seçim hatırlanır.')
      );
      function bitir(ad) {
        katman.remove();
        coz(ad);
      }
      liste.forEach(function (g) {
        var d = el('button', {
          display: 'block',
          width: '100%',
          textAlign: 'left',
          margin: '0 0 8px',
          padding: '10px 12px',
          border: '1px solid #e5e7eb',
          borderRadius: '10px',
          background: '#fff',
          // The page's own button styles must not hide the name (white text on the white card).
          color: '#111827',
          cursor: 'pointer',
          font: 'inherit',
        });
        d.type = 'button';
        d.appendChild(el('b', { display: 'block', fontSize: '14px' }, String(g.ad)));
        d.appendChild(el('span', { display: 'block', fontSize: '12px', color: '#6b7280' }, String(g.aciklama == null ? '' : g.aciklama)));
        d.addEventListener('click', function () {
          bitir(g.ad);
        });
        kart.appendChild(d);
      });
      var vazgec = el(
        'button',
        { marginTop: '6px', padding: '8px 14px', border: '0', borderRadius: '8px', background: '#e5e7eb', color: '#111827', cursor: 'pointer', font: 'inherit' },
        'Vazgeç'
      );
      vazgec.type = 'button';
      vazgec.addEventListener('click', function () {
        bitir(null);
      });
      kart.appendChild(vazgec);
      katman.appendChild(kart);
      (document.body || document.documentElement).appendChild(katman);
    });
  }

  var seri = new EventTarget();
  seri.getPorts = async function () {
    var liste = (await cagir('seri.liste')) || [];
    var h = hatirlanan();
    return liste
      .filter(function (g) {
        return h.indexOf(g.ad) >= 0;
      })
      .map(function (g) {
        return portNesnesi(g.ad);
      });
  };
  seri.requestPort = async function () {
    var liste = (await cagir('seri.liste')) || [];
    if (liste.length === 0) throw new DOMException('No port selected by the user. Bağlı seri cihaz bulunamadı.', 'NotFoundError');
    var ad = liste.length === 1 ? liste[0].ad : await portSec(liste);
    if (ad == null) throw new DOMException('No port selected by the user.', 'NotFoundError');
    hatirla(ad);
    return portNesnesi(ad);
  };
  try {
    Object.defineProperty(Navigator.prototype, 'serial', {
      configurable: true,
      get: function () {
        return seri;
      },
    });
  } catch (e) {}

  // ---- receiving from the shell ------------------------------------------------------------------

  function al(m) {
    if (!m || typeof m !== 'object') return;
    // Port events name a handle, never reused; a key, when they carry one, must be this document's.
    if (m.olay !== undefined && m.b !== undefined && m.b !== belge) return;
    if (m.olay === 'seri.veri') {
      var p = acik.get(m.k);
      var d = p && portDurumu.get(p);
      if (!d || !d.denetci) return;
      try {
        d.denetci.enqueue(baytlar(m.b64));
      } catch (e) {}
      return;
    }
    if (m.olay === 'seri.kopma') {
      var q = acik.get(m.k);
      if (!q) return;
      try {
        var e = portDurumu.get(q).denetci;
        if (e) e.error(new DOMException('The device has been lost.', 'NetworkError'));
      } catch (x) {}
      portSifirla(q);
      q.dispatchEvent(new Event('disconnect'));
      return;
    }
    if (m.b !== belge) return;
    var b = bekleyen.get(m.n);
    if (!b) return;
    bekleyen.delete(m.n);
    if (m.ok === true) {
      b[0](m.veri);
      return;
    }
    var h = m.hata ? String(m.hata) : '';
    b[1](new DOMException(h || 'Hata', h.indexOf('InvalidState') >= 0 ? 'InvalidStateError' : 'NetworkError'));
  }

  window.__quorvinAl = function (m) {
    if (Array.isArray(m)) {
      for (var i = 0; i < m.length; i++) {
        try {
          window.__quorvinAl(m[i]);
        } catch (e) {}
      }
      return;
    }
    if (m && m.olay === 'tamekran') {
      tamEkr = !!m.v;
      kiosk = !!m.kiosk;
      ustCubuk();
      return;
    }
    if (m && m.olay === 'ayarlar') {
      ayarAc();
      return;
    }
    al(m);
  };

  // ---- mail links, notifications, unread count ---------------------------------------------------

  document.addEventListener(
    'click',
    function (e) {
      var a = e.target instanceof Element ? e.target.closest('a[href^="mailto:"], area[href^="mailto:"]') : null;
      if (!a) return;
      e.preventDefault();
      gonder({ t: 'dis', url: a.href });
    },
    true
  );

  class Bildirim extends EventTarget {
    constructor(title, options) {
      super();
      options = options || {};
      this.title = title == null ? '' : String(title);
      this.body = options.body || '';
      this.tag = options.tag || '';
      this.onclick = null;
      this.onclose = null;
      this.onshow = null;
      this.onerror = null;
      gonder({ t: 'bildirim', baslik: this.title, govde: String(this.body) });
      var self = this;
      setTimeout(function () {
        try {
          if (self.onshow) self.onshow(new Event('show'));
        } catch (e) {}
      }, 0);
    }
    close() {}
    static get permission() {
      return 'granted';
    }
    static requestPermission(cb) {
      if (typeof cb === 'function') cb('granted');
      return Promise.resolve('granted');
    }
  }
  try {
    window.Notification = Bildirim;
  } catch (e) {}

  function sayiDenetle() {
    var m = /^\((\d+)\)/.exec(document.title || '');
    var s = m ? parseInt(m[1], 10) : 0;
    if (s === sonSayi) return;
    sonSayi = s;
    gonder({ t: 'okunmamis', n: s });
  }

  // ---- start page redirect -----------------------------------------------------------------------

  try {
    if (window.top === window && urun.kok && urun.baslangic) {
      var kok = new URL(urun.kok);
      var yol = location.pathname;
      if (location.host === kok.host && (yol === '/' || yol === '/index.php' || yol === '/site' || yol.indexOf('/site/') === 0)) {
        location.replace(kok.origin + '/' + urun.baslangic);
      }
    }
  } catch (e) {}

  // ---- top bar and settings dialog ---------------------------------------------------------------

  var STIL =
    '#quorvin-ust{position:fixed;top:0;left:50%;transform:translate(-50%,-110%);z-index:2147483646;display:flex;gap:4px;' +
    'padding:6px;background:#111827;color:#fff;font:13px system-ui,sans-serif;border-radius:0 0 10px 10px;transition:transform .18s}' +
    '#quorvin-ust.acik{transform:translate(-50%,0)}' +
    '#quorvin-ust button{background:#1f2937;color:#fff;border:0;border-radius:7px;padding:8px 12px;font:inherit;cursor:pointer}' +
    '#quorvin-ust button:hover{background:#374151}' +
    '#quorvin-ayar-ort{position:fixed;inset:0;z-index:2147483647;background:rgba(15,23,42,.45);display:flex;align-items:center;justify-content:center}' +
    '.quorvin-ayar{background:#fff;color:#111827;width:min(440px,92vw);border-radius:14px;overflow:hidden;' +
    'box-shadow:0 24px 64px rgba(0,0,0,.35),0 4px 12px rgba(0,0,0,.2);font:14px system-ui,sans-serif;text-align:left}' +
    '.quorvin-ayar h2{margin:0;padding:16px 20px;font-size:16px;font-weight:600;border-bottom:1px solid #e5e7eb}' +
    '.quorvin-ayar h2 small{margin-left:8px;font-weight:normal;color:#6b7280;font-size:12px}' +
    '.quorvin-ayar .satir{display:flex;align-items:center;justify-content:space-between;gap:16px;padding:14px 20px;border-bottom:1px solid #f3f4f6}' +
    '.quorvin-ayar .ipucu{display:block;margin-top:2px;color:#6b7280;font-size:12px}' +
    '.quorvin-ayar .alt{text-align:right;padding:12px 20px;background:#f9fafb}' +
    '.quorvin-ayar .ikincil{background:#e5e7eb;color:#111827;border:0;border-radius:8px;padding:8px 14px;font:inherit;cursor:pointer;white-space:nowrap}' +
    '.quorvin-ayar .ikincil:disabled{opacity:.6;cursor:default}' +
    '.quorvin-anahtar{position:relative;flex:none;width:42px;height:24px;border-radius:12px;border:0;padding:0;background:#d1d5db;cursor:pointer;transition:background .15s}' +
    '.quorvin-anahtar::after{content:"";position:absolute;top:3px;left:3px;width:18px;height:18px;border-radius:50%;background:#fff;transition:left .15s}' +
    '.quorvin-anahtar[aria-checked="true"]{background:#16a34a}' +
    '.quorvin-anahtar[aria-checked="true"]::after{left:21px}';

  function stilEkle() {
    if (document.getElementById('quorvin-uyg-stil')) return;
    var s = document.createElement('style');
    s.id = 'quorvin-uyg-stil';
    s.textContent = STIL;
    (document.head || document.documentElement).appendChild(s);
  }

  function ustCubuk() {
    var cubuk = document.getElementById('quorvin-ust');
    if (!tamEkr || kiosk) {
      if (cubuk) cubuk.remove();
      return;
    }
    if (cubuk || !document.body) return;
    stilEkle();
    cubuk = document.createElement('div');
    cubuk.id = 'quorvin-ust';
    [
      ['ayar', '⚙ Ayarlar'],
      ['cik', '⤢ Tam ekrandan çık (F11)'],
    ].forEach(function (d) {
      var b = document.createElement('button');
      b.type = 'button';
      b.setAttribute('data-e', d[0]);
      b.textContent = d[1];
      cubuk.appendChild(b);
    });
    cubuk.addEventListener('click', function (e) {
      var b = e.target instanceof Element ? e.target.closest('button') : null;
      if (!b || !cubuk.contains(b)) return;
      if (b.getAttribute('data-e') === 'cik') cagir('pencere.tamekran').catch(function () {});
      else ayarAc();
    });
    cubuk.addEventListener('mouseleave', function () {
      cubuk.classList.remove('acik');
    });
    document.body.appendChild(cubuk);
  }

  document.addEventListener(
    'pointermove',
    function (e) {
      var c = document.getElementById('quorvin-ust');
      if (c && e.clientY <= 2) c.classList.add('acik');
    },
    { passive: true }
  );

  function gorunumEtiketi(b) {
    b.disabled = kiosk;
    b.textContent = kiosk ? 'Kasa kipi (kiosk)' : tamEkr ? 'Pencereye dön' : 'Şimdi tam ekran';
  }

  async function ayarAc() {
    if (document.getElementById('quorvin-ayar-ort') || !document.body) return;
    var a;
    try {
      a = (await cagir('ayar.oku')) || {};
    } catch (e) {
      a = {};
    }
    // A second request may have opened it while this one waited for the settings.
    if (document.getElementById('quorvin-ayar-ort') || !document.body) return;
    stilEkle();

    var ort = el('div');
    ort.id = 'quorvin-ayar-ort';
    var kutu = el('div');
    kutu.className = 'quorvin-ayar';
    kutu.setAttribute('role', 'dialog');
    kutu.setAttribute('aria-modal', 'true');

    var baslik = el('h2', null, 'Uygulama ayarları');
    baslik.appendChild(el('small', null, (a.ad || urun.ad || 'Quorvin') + ' ' + (a.surum || urun.surum || '')));
    kutu.appendChild(baslik);

    function satir(etiket, ipucu, denetim) {
      var s = el('div');
      s.className = 'satir';
      var sol = el('div');
      sol.appendChild(el('span', null, etiket));
      var i = el('span', null, ipucu);
      i.className = 'ipucu';
      sol.appendChild(i);
      s.appendChild(sol);
      s.appendChild(denetim);
      kutu.appendChild(s);
    }

    var acikMi = a.tamEkranBaslat === true;
    // In kiosk mode the window is full screen whatever is stored, and F11 does nothing.
    var kilitli = kiosk || a.kiosk === true;
    var anahtar = el('button');
    anahtar.type = 'button';
    anahtar.className = 'quorvin-anahtar';
    anahtar.setAttribute('role', 'switch');
    anahtar.setAttribute('aria-label', 'Tam ekranda başlat');
    anahtar.setAttribute('aria-checked', String(acikMi));
    anahtar.disabled = kilitli;
    anahtar.addEventListener('click', function () {
      acikMi = !acikMi;
      anahtar.setAttribute('aria-checked', String(acikMi));
      cagir('ayar.yaz', { tamEkranBaslat: acikMi }).catch(function () {});
    });
    satir('Tam ekranda başlat', 'Program açılırken tüm ekranı kaplar. Kapalıyken büyütülmüş pencerede açılır.', anahtar);

    var gorunum = el('button');
    gorunum.type = 'button';
    gorunum.className = 'ikincil';
    gorunumEtiketi(gorunum);
    gorunum.addEventListener('click', function () {
      cagir('pencere.tamekran')
        .catch(function () {})
        .then(function () {
          setTimeout(function () {
            gorunumEtiketi(gorunum);
          }, 120);
        });
    });
    satir('Görünüm', kilitli ? '' : 'F11 ile de geçebilirsiniz. Bu geçiş kaydedilmez.', gorunum);

    var alt = el('div');
    alt.className = 'alt';
    var kapat = el('button', null, 'Kapat');
    kapat.type = 'button';
    kapat.className = 'ikincil';
    alt.appendChild(kapat);
    kutu.appendChild(alt);
    ort.appendChild(kutu);

    function tus(e) {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      kapa();
    }
    function kapa() {
      document.removeEventListener('keydown', tus, true);
      ort.remove();
    }
    ort.addEventListener('click', function (e) {
      if (e.target === ort) kapa();
    });
    kapat.addEventListener('click', kapa);
    document.addEventListener('keydown', tus, true);
    document.body.appendChild(ort);
    (kilitli ? kapat : anahtar).focus();
  }

  document.addEventListener(
    'keydown',
    function (e) {
      if (e.ctrlKey && !e.altKey && (e.key === ',' || e.code === 'Comma')) {
        e.preventDefault();
        ayarAc();
      }
    },
    true
  );

  // ---- document loaded ---------------------------------------------------------------------------

  function yuklendi() {
    document.documentElement.classList.add('quorvin-masaustu');
    var t = document.querySelector('title');
    if (t) new MutationObserver(sayiDenetle).observe(t, { childList: true, characterData: true, subtree: true });
    sayiDenetle();
    cagir('ayar.oku').then(
      function (a) {
        a = a || {};
        tamEkr = !!a.tamEkran;
        kiosk = !!a.kiosk;
        ustCubuk();
      },
      function () {}
    );
  }
  // Injected at document start as a rule; run at once when the document is already loaded.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', yuklendi);
  else yuklendi();

  window.__quorvin = {
    masaustu: true,
    cagir: cagir,
    tamEkran: function () {
      return cagir('pencere.tamekran');
    },
    ayarlar: ayarAc,
    kapat: function () {
      gonder({ t: 'pencere.kapat' });
    },
  };
  if (document.documentElement) document.documentElement.classList.add('quorvin-masaustu');
})();
