#pragma once
// The page message dispatcher as an object: its sender, device operations and port table are
// given to it, so it runs from memory in tests. kopru.hpp's functions use one default instance.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/kopru.hpp"
#include "bridge/seri.hpp"
#include "bridge/serit.hpp"

// The page's open ports, each in its lane: handles 1, 2, 3 ... never reused while the table lives.
struct PortTablosu {
    std::mutex portKilit;
    std::map<int64_t, std::shared_ptr<PortSeridi>> acikPortlar;
    int64_t portSayaci = 0;
};

struct DagiticiAyari {
    // One JSON object to the page (replies and events).
    std::function<void(const nlohmann::json&)> gonder;
    std::function<Sonuc<std::vector<SeriBilgi>>()> seriPortlar;
    std::function<Sonuc<std::shared_ptr<SeriPort>>(const std::string& ad, int64_t baud, int veri, int dur,
                                                   const std::string& parite)>
        seriAc;
    // Notification, unread count and external opening; empty members do nothing.
    std::function<KopruEylemleri()> eylemler;
};

// The real parts: sayfayaGonder, the device layer and the wired actions.
DagiticiAyari varsayilanDagiticiAyari();

// Where a message stands in the window's life: the document it arrived in (a generation that
// grows at each new top-level document) and its place among all messages as they arrived.
struct IletiKimligi {
    uint64_t nesil = 0;
    uint64_t sira = 0;
};

// Runs actions in the order of their arrival numbers 1, 2, 3 ...: each number is given once,
// with its action or with none, and an action runs once every earlier number was given.
class SiraliKapi {
public:
    void ver(uint64_t sira, std::function<void()> is);

private:
    std::mutex kilit;
    std::map<uint64_t, std::function<void()>> bekleyen;
    uint64_t sonraki = 1;
    bool bosaltiliyor = false;
};

class Dagitici {
public:
    Dagitici(DagiticiAyari ayar, std::shared_ptr<PortTablosu> tablo);
    // Closes every port and joins the lanes.
    ~Dagitici();

    // Called where the messages arrive, in the order the page posted them (the window's UI
    // thread): the identity that isle takes. Each identity goes to isle or birak once.
    IletiKimligi geldi();
    // A message that will not be performed (dropped before isle): its place in the order is free.
    void birak(const IletiKimligi& kimlik);

    // Performs one message on the calling thread and answers through the sender, unless the
    // document that sent it is gone by then. The window hands over only messages whose source
    // passed kopruKaynagiMi against its address. Writes run on their port's lane and answer from
    // there.
    void isle(const std::string& ileti, const std::string& kaynak, const std::string& adres,
              const std::function<void()>& tamEkranDegistir, const std::function<void()>& kapat, IletiKimligi kimlik);
    // The same with an identity taken now.
    void isle(const std::string& ileti, const std::string& kaynak, const std::string& adres,
              const std::function<void()>& tamEkranDegistir, const std::function<void()>& kapat);

    // A new top-level document: what was asked before gets no answer, its ports close. Returns
    // without joining the lanes (the window's thread must not wait): the next message or
    // seriHepsiniKapat joins them.
    void belgeDegisti();
    // The end of the window: as belgeDegisti, and every lane closed so far is joined. Never on
    // a lane's own task.
    void seriHepsiniKapat();

    PortTablosu& tablo() { return *tablo_; }

private:
    struct istek;
    void yanitla(const istek& i, Sonuc<nlohmann::json> sonuc);
    void seriAc(const istek& i, const nlohmann::json& m);
    void seriYaz(const istek& i, const nlohmann::json& m);
    void seriKapat(const istek& i, const nlohmann::json& m);
    void seriListe(const istek& i);
    void ayarOku(const istek& i);
    void ayarYaz(const istek& i, const nlohmann::json& m);
    void seriKoptu(int64_t k, const std::string& belge, uint64_t nesil, const Hata& hata);
    std::shared_ptr<PortSeridi> portBul(int64_t k);
    // Closes every port; their lanes wait in bitenler.
    void hepsiniKapat();
    // Joins the lanes closed so far (those closed on one of their own tasks and by belgeDegisti).
    void bitenleriTopla();
    bool guncelMi(uint64_t nesil) const { return nesil == nesil_.load(); }

    DagiticiAyari ayar;
    std::shared_ptr<PortTablosu> tablo_;
    std::atomic<uint64_t> nesil_{1};
    std::atomic<uint64_t> sonSira{0};
    SiraliKapi sirali;
    std::mutex bitenKilit;
    std::vector<std::shared_ptr<PortSeridi>> bitenler;
};

// Values of the page's messages (strings from outside) may hold invalid UTF-8: every dump of a
// reply or event replaces it rather than throwing.
std::string jsonMetni(const nlohmann::json& j);

// The bounds of one page message: its text, the nesting of its arrays and objects, and the
// count of its values. A message beyond any of them is dropped with one log line.
inline constexpr size_t iletiBoyuSiniri = size_t{64} << 20;
inline constexpr size_t iletiDerinlikSiniri = 64;
inline constexpr size_t iletiDegerSiniri = size_t{1} << 20;

// The messages of a batch that the page script posted as one array of objects, each element's text
// in order; any other text (one message, or one that is not such an array) is the one message.
// Bounds and parsing are each element's, afterwards; a batch above iletiBoyuSiniri stays whole.
std::vector<std::string_view> iletileriAyir(std::string_view metin);

struct SayfaIletisi {
    nlohmann::json nesne;      // the message object; null when there is none
    bool sayiTasmasi = false;  // held a number beyond a double, read as null
};
// The page message as an object: the object itself, or a JSON string holding one.
SayfaIletisi sayfaIletisiCoz(const std::string& ileti);
