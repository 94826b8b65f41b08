; Per-user installer of one product (made by cmake/Paketler.cmake, one definition file per
; product and version). Switches: /S silent; /GUNCELLEME an update over the installed copy: wait
; for the running program to end, replace its files, start it again.
Unicode true
Target amd64-unicode
!include /CHARSET=UTF8 "${TANIM}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define KALDIR_ANAHTARI "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvin-${KOD}"
!define EXE "${KOD}.exe"

Name "${AD}"
Caption "${AD} ${SURUM} Kurulumu"
OutFile "${CIKTI}"
InstallDir "$LOCALAPPDATA\Programs\Quorvin\${AD}"
; An update goes over the installed copy, wherever it was put.
InstallDirRegKey HKCU "${KALDIR_ANAHTARI}" "InstallLocation"
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
ManifestLongPathAware true
SetCompressor /SOLID lzma
BrandingText "Quorvin"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${IKON}"
!define MUI_UNICON "${IKON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

VIProductVersion "${SURUM}.0"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "${AD}"
VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "Quorvin"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${AD} kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${SURUM}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${SURUM}"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "© Quorvin"

Var guncelleme  ; 1 with /GUNCELLEME
Var veri        ; the product's data folder: never written but for the installer's log
Var neden       ; why an update left the old version

; The running first instance holds the product's mutex (the shell's single-instance guard).
!macro CALISIYOR_MU un
Function ${un}calisiyorMu
  Push $0
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Quorvin-${KOD}") p.r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 1
  ${EndIf}
  Exch $0
FunctionEnd
!macroend
!insertmacro CALISIYOR_MU ""
!insertmacro CALISIYOR_MU "un."

; One UTF-8 line "YYYY-MM-DD HH:MM:SS text" appended to gunluk\kurulum.txt in the data folder
; (not "*.log": the console shows the newest of those as the program's log).
Function gunlukYaz
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  ${GetTime} "" "L" $1 $2 $3 $4 $5 $6 $7
  StrCpy $0 "$3-$2-$1 $5:$6:$7 $0$\r$\n"
  CreateDirectory "$veri\gunluk"
  ClearErrors
  FileOpen $8 "$veri\gunluk\kurulum.txt" a
  ${IfNot} ${Errors}
    FileSeek $8 0 END
    ; FileWrite would write the ANSI code page; the log is UTF-8 like the program's.
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i.r1'
    System::Alloc $1
    Pop $2
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r2, i r1, p 0, p 0) i.r1'
    IntOp $1 $1 - 1
    System::Call 'kernel32::WriteFile(p r8, p r2, i r1, *i .r3, p 0)'
    System::Free $2
    FileClose $8
  ${EndIf}
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Up to 30 s for the program to end (the shell quits 1.5 s after starting its update).
Function programiBekle
  Push $0
  Push $1
  StrCpy $1 0
  ${Do}
    Call calisiyorMu
    Pop $0
    ${If} $0 == 0
    ${OrIf} $1 >= 60
      ${Break}
    ${EndIf}
    Sleep 500
    IntOp $1 $1 + 1
  ${Loop}
  Exch
  Pop $1
  Exch $0  ; 0: it has ended
FunctionEnd

Function .onInit
  SetShellVarContext current
  StrCpy $guncelleme 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/GUNCELLEME" $1
  ${IfNot} ${Errors}
    StrCpy $guncelleme 1
  ${EndIf}
  ReadEnvStr $veri QUORVIN_VERI
  ${If} $veri == ""
    StrCpy $veri "$LOCALAPPDATA\Quorvin\${KLASOR}"
  ${EndIf}
FunctionEnd

; Moves one installed item aside (into .eski) or the new one into place (from .yeni); a failure
; names the item and rolls everything back.
!macro KENARA ad
  ${If} ${FileExists} "$INSTDIR\${ad}"
    ClearErrors
    Rename "$INSTDIR\${ad}" "$INSTDIR\.eski\${ad}"
    ${If} ${Errors}
      StrCpy $neden "${ad} kullanımda"
      Goto geriAl
    ${EndIf}
  ${EndIf}
!macroend
!macro YERINE ad
  ClearErrors
  Rename "$INSTDIR\.yeni\${ad}" "$INSTDIR\${ad}"
  ${If} ${Errors}
    StrCpy $neden "${ad} yerine konamadı"
    Goto geriAl
  ${EndIf}
!macroend
!macro GERI_AL ad
  ${If} ${FileExists} "$INSTDIR\.eski\${ad}"
    Delete "$INSTDIR\${ad}"
    RMDir /r "$INSTDIR\${ad}"
    Rename "$INSTDIR\.eski\${ad}" "$INSTDIR\${ad}"
  ${EndIf}
!macroend
; Every item the installer puts into the program folder.
!macro HER_OGE islem
  !insertmacro ${islem} "${EXE}"
  !ifdef WEBVIEW2
    !insertmacro ${islem} "WebView2Loader.dll"
  !endif
  !ifdef UYGULAMA
    !insertmacro ${islem} "app"
  !endif
  !insertmacro ${islem} "kaldir.exe"
!macroend

Section
  SetShellVarContext current
  StrCpy $neden ""
  ${If} $guncelleme == 1
    Call programiBekle
    Pop $0
    ${If} $0 != 0
      StrCpy $neden "program 30 saniyede kapanmadı"
      Goto sonuc
    ${EndIf}
  ${EndIf}

  ; The new files first go beside the old ones; the old ones stay whole until every new one is
  ; in place, so a file still in use leaves the installed version as it was.
  SetOutPath "$INSTDIR"
  RMDir /r "$INSTDIR\.yeni"
  RMDir /r "$INSTDIR\.eski"
  SetOutPath "$INSTDIR\.yeni"
  File "${PROGRAM}"
  !ifdef WEBVIEW2
    File "${WEBVIEW2}"
  !endif
  !ifdef UYGULAMA
    SetOutPath "$INSTDIR\.yeni\app"
    File /r "${UYGULAMA}/*"
  !endif
  WriteUninstaller "$INSTDIR\.yeni\kaldir.exe"
  SetOutPath "$INSTDIR"
  ${IfNot} ${FileExists} "$INSTDIR\.yeni\kaldir.exe"
    StrCpy $neden "dosyalar açılamadı (disk dolu olabilir)"
    Goto geriAl
  ${EndIf}
  CreateDirectory "$INSTDIR\.eski"
  !insertmacro HER_OGE KENARA
  !insertmacro HER_OGE YERINE
  RMDir /r "$INSTDIR\.eski"
  RMDir /r "$INSTDIR\.yeni"
  Goto kayitlar

geriAl:
  !insertmacro HER_OGE GERI_AL
  RMDir /r "$INSTDIR\.eski"
  RMDir /r "$INSTDIR\.yeni"
  Goto sonuc

kayitlar:
  CreateShortcut "$SMPROGRAMS\${AD}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "DisplayName" "${AD}"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "Publisher" "Quorvin"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "UninstallString" '"$INSTDIR\kaldir.exe"'
  WriteRegStr HKCU "${KALDIR_ANAHTARI}" "QuietUninstallString" '"$INSTDIR\kaldir.exe" /S'
  WriteRegDWORD HKCU "${KALDIR_ANAHTARI}" "NoModify" 1
  WriteRegDWORD HKCU "${KALDIR_ANAHTARI}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${KALDIR_ANAHTARI}" "EstimatedSize" $0
  !ifdef POSTA
    ; The mail handler for this user: a ProgID with its capabilities (Default apps lists it) and
    ; the mailto class itself, which holds where the user has not chosen another program.
    WriteRegStr HKCU "Software\Classes\Quorvin.${KOD}.mailto" "" "${AD} e-posta bağlantısı"
    WriteRegStr HKCU "Software\Classes\Quorvin.${KOD}.mailto" "URL Protocol" ""
    WriteRegStr HKCU "Software\Classes\Quorvin.${KOD}.mailto\DefaultIcon" "" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "Software\Classes\Quorvin.${KOD}.mailto\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
    WriteRegStr HKCU "Software\Quorvin\${AD}\Capabilities" "ApplicationName" "${AD}"
    WriteRegStr HKCU "Software\Quorvin\${AD}\Capabilities" "ApplicationDescription" "${ACIKLAMA}"
    WriteRegStr HKCU "Software\Quorvin\${AD}\Capabilities\URLAssociations" "mailto" "Quorvin.${KOD}.mailto"
    WriteRegStr HKCU "Software\RegisteredApplications" "${AD}" "Software\Quorvin\${AD}\Capabilities"
    WriteRegStr HKCU "Software\Clients\Mail\${AD}" "" "${AD}"
    WriteRegStr HKCU "Software\Clients\Mail\${AD}\shell\open\command" "" '"$INSTDIR\${EXE}"'
    ; Another program's per-user handler is kept aside and given back by the uninstaller.
    ReadRegStr $0 HKCU "Software\Classes\mailto\shell\open\command" ""
    ${If} $0 != ""
    ${AndIf} $0 != '"$INSTDIR\${EXE}" "%1"'
      WriteRegStr HKCU "Software\Quorvin\${AD}" "OncekiPostaKomutu" $0
      ReadRegStr $0 HKCU "Software\Classes\mailto\DefaultIcon" ""
      WriteRegStr HKCU "Software\Quorvin\${AD}" "OncekiPostaIkonu" $0
    ${EndIf}
    WriteRegStr HKCU "Software\Classes\mailto" "" "URL:MailTo Protocol"
    WriteRegStr HKCU "Software\Classes\mailto" "URL Protocol" ""
    WriteRegStr HKCU "Software\Classes\mailto\DefaultIcon" "" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "Software\Classes\mailto\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  !endif

sonuc:
  ${If} $neden != ""
    Push "${AD} ${SURUM} kurulamadı, kurulu sürüm korundu: $neden"
    Call gunlukYaz
    SetErrorLevel 2
  ${EndIf}
  ${If} $guncelleme == 1
    ; Back to work, the new version or the old one; a program still running takes this start as
    ; a second one and comes to the front.
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
  ${If} $neden != ""
    MessageBox MB_ICONSTOP "${AD} ${SURUM} kurulamadı: $neden" /SD IDOK
    Quit
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.calisiyorMu
  Pop $0
  ${If} $0 != 0
    MessageBox MB_ICONSTOP "${AD} çalışıyor; kapatıp yeniden deneyin." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ; What the installer put here; the data folder (elsewhere) stays.
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\WebView2Loader.dll"
  RMDir /r "$INSTDIR\app"
  RMDir /r "$INSTDIR\.yeni"
  RMDir /r "$INSTDIR\.eski"
  Delete "$INSTDIR\kaldir.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
  Delete "$SMPROGRAMS\${AD}.lnk"
  DeleteRegKey HKCU "${KALDIR_ANAHTARI}"
  !ifdef POSTA
    ; The mailto class only while it is still ours: back to the handler it replaced, if any.
    ReadRegStr $0 HKCU "Software\Classes\mailto\shell\open\command" ""
    ${If} $0 == '"$INSTDIR\${EXE}" "%1"'
      ReadRegStr $1 HKCU "Software\Quorvin\${AD}" "OncekiPostaKomutu"
      ReadRegStr $2 HKCU "Software\Quorvin\${AD}" "OncekiPostaIkonu"
      ${If} $1 == ""
        DeleteRegKey HKCU "Software\Classes\mailto"
      ${Else}
        WriteRegStr HKCU "Software\Classes\mailto\shell\open\command" "" $1
        ${If} $2 == ""
          DeleteRegKey HKCU "Software\Classes\mailto\DefaultIcon"
        ${Else}
          WriteRegStr HKCU "Software\Classes\mailto\DefaultIcon" "" $2
        ${EndIf}
      ${EndIf}
    ${EndIf}
    DeleteRegKey HKCU "Software\Classes\Quorvin.${KOD}.mailto"
    DeleteRegKey HKCU "Software\Quorvin\${AD}"
    DeleteRegKey /ifempty HKCU "Software\Quorvin"
    DeleteRegValue HKCU "Software\RegisteredApplications" "${AD}"
    DeleteRegKey HKCU "Software\Clients\Mail\${AD}"
  !endif
SectionEnd
