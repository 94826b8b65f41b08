#pragma once
// The page message dispatcher as an object: its sender, device operations and port table are
// given to it, so it runs from memory in tests. kopru.hpp's functions use one default instance.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/kopru.hpp"
#include "bridge/seri.hpp"

class IsHavuzu;

// The page's open ports: handles 1, 2, 3 ... never reused while the table lives.
struct PortTablosu {
    std::mutex portKilit;
    std::map<int64_t, std::shared_ptr<SeriPort>> acikPortlar;
    int64_t portSayaci = 0;
};

struct DagiticiAyari {
    // One JSON object to the page (replies and events).
    std::function<void(const nlohmann::json&)> gonder;
    std::function<Sonuc<std::vector<SeriBilgi>>()> seriPortlar;
    std::function<Sonuc<std::shared_ptr<SeriPort>>(const std::string& ad, int baud, int veri, int dur,
                                                   const std::string& parite)>
        seriAc;
    // Notification, unread count and external opening; empty members do nothing.
    std::function<KopruEylemleri()> eylemler;
    // Starts a port's reading task; it runs until the port fails or is closed.
    std::function<void(std::function<void()>)> okumaBaslat;
};

// The real parts: sayfayaGonder, the device layer, the wired actions, a thread per reading task.
DagiticiAyari varsayilanDagiticiAyari();

class Dagitici {
public:
    Dagitici(DagiticiAyari ayar, std::shared_ptr<PortTablosu> tablo);

    // Performs one message on the calling thread and answers through the sender. The window
    // hands over only messages whose source passed kopruKaynagiMi against its address.
    void isle(const std::string& ileti, const std::string& kaynak, const std::string& adres,
              const std::function<void()>& tamEkranDegistir, const std::function<void()>& kapat);
    // The reading task of the port stored under k.
    void seriOku(int64_t k, std::shared_ptr<SeriPort> port);
    // Closes and forgets every port of the table, under its lock.
    void seriHepsiniKapat();

    PortTablosu& tablo() { return *tablo_; }

private:
    void yanitla(const nlohmann::json& n, Sonuc<nlohmann::json> sonuc);

    DagiticiAyari ayar;
    std::shared_ptr<PortTablosu> tablo_;
};

// Values of the page's messages (strings from outside) may hold invalid UTF-8: every dump of a
// reply or event replaces it rather than throwing.
std::string jsonMetni(const nlohmann::json& j);

// The page message as an object: the object itself, or a JSON string holding one; else null.
nlohmann::json sayfaIletisiCoz(const std::string& ileti);
