#include <windows.h>
// clang-format off
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on

#include "core/bicim.hpp"
#include "core/dosya.hpp"
#include "core/klasor.hpp"
#include "core/metin.hpp"
#include "core/ortam.hpp"
#include "core/surec.hpp"
#include "core/urun.hpp"
#include "server/bilesen.hpp"
#include "server/hazirlik.hpp"
#include "server/indirme.hpp"

// The installer is downloaded code that runs with the user's rights: only Microsoft's
// Authenticode-signed file may run.
HataVar microsoftImzasi(const std::string& yol) {
    auto genis = w(yol);
    if (!genis.ptr()) return Hata("dosya yolu geçersiz");
    WINTRUST_FILE_INFO dosya{};
    dosya.cbStruct = sizeof dosya;
    dosya.pcwszFilePath = reinterpret_cast<LPCWSTR>(genis.ptr());
    WINTRUST_DATA veri{};
    veri.cbStruct = sizeof veri;
    veri.dwUIChoice = WTD_UI_NONE;
    veri.fdwRevocationChecks = WTD_REVOKE_NONE;
    veri.dwUnionChoice = WTD_CHOICE_FILE;
    veri.pFile = &dosya;
    veri.dwStateAction = WTD_STATEACTION_VERIFY;
    veri.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    GUID eylem = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG sonuc = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &eylem, &veri);

    HataVar hataVar;
    if (sonuc != ERROR_SUCCESS) {
        char kod[16];
        wsprintfA(kod, "0x%08lX", static_cast<unsigned long>(sonuc));
        hataVar = hata("geçerli bir imza yok (%s)", std::string(kod));
    } else {
        CRYPT_PROVIDER_DATA* saglayici = WTHelperProvDataFromStateData(veri.hWVTStateData);
        CRYPT_PROVIDER_SGNR* imzalayan = saglayici ? WTHelperGetProvSignerFromChain(saglayici, 0, FALSE, 0) : nullptr;
        PCCERT_CONTEXT sertifika = imzalayan && imzalayan->csCertChain > 0 && imzalayan->pasCertChain
                                       ? imzalayan->pasCertChain[0].pCert
                                       : nullptr;
        if (!sertifika) {
            hataVar = Hata("imzalayanın sertifikası okunamadı");
        } else {
            wchar_t ad[256] = {};
            CertGetNameStringW(sertifika, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), ad, 256);
            std::string adMetni = utf8(reinterpret_cast<const char16_t*>(ad));
            if (adMetni != "Microsoft Corporation") hataVar = hata("imzalayan Microsoft değil: %s", adMetni);
        }
    }
    veri.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &eylem, &veri);
    return hataVar;
}

HataVar vcRuntimeDenetle(const SunucuAyari& ayar) {
    if (varMi(yolBirlestir(ortamDegeri("SystemRoot"), "System32", "vcruntime140.dll"))) return std::nullopt;

    hazirlik.yaz("Visual C++ çalışma zamanı indiriliyor", 2, ayar.izleyici);
    const std::string kurulum = yolBirlestir(geciciKlasor(), "vc_redist.x64.exe");
    if (auto h = indir(ayar.vcSunucusu + "/vs/17/release/vc_redist.x64.exe", kurulum, "", "Visual C++ indiriliyor", 2,
                       15, indirmeSuresi, ayar.izleyici))
        return h;
    HataVar imza = ayar.vcImzaDenetle ? ayar.vcImzaDenetle(kurulum) : HataVar(Hata("imza denetimi yok"));
    if (auto h = imza) {
        dosyaSil(kurulum);
        return hata("Visual C++ kurulum dosyası doğrulanamadı (%s); dosya silindi.", *h);
    }

    hazirlik.yaz("Visual C++ kuruluyor (yönetici izni istenebilir)", 16, ayar.izleyici);
    SurecAyar kur;
    kur.program = kurulum;
    kur.argumanlar = {"/install", "/quiet", "/norestart"};
    auto sonuc = komutCalistir(kur);
    if (!sonuc || sonuc->cikisKodu != 0)
        return Hata("Visual C++ çalışma zamanı kurulamadı. Yönetici izni verip tekrar deneyin.");
    return std::nullopt;
}

HataVar phpKur(const SunucuAyari& ayar) {
    if (!phpYolu().empty()) return phpVarsaDenetle(ayar);
    if (auto h = vcRuntimeDenetle(ayar)) return h;
    return phpPaketiKur(ayar);
}

// Windows runs any file; nothing to add after unpacking.
void phpCalistirilabilirYap(const std::string&) {}
