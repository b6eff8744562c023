; The Windows installer: the program for the user or for the machine, a Start-menu entry,
; .daxo files opened by the program, and an uninstaller in Apps & features that removes
; all of it. Built by makensis with these defined on its command line:
;   VERSION  the program's version          EXE      the Ovrestal.exe to install
;   ARCH     x64 or x86                     OUTFILE  the installer to write
;   LICENSE  the licence text to show and install
;   ICON     the program's icon (.ico), for the installer and the uninstaller too
;   SIZE_FILE a file that defines SIZE_KB, the installed size
!include "${SIZE_FILE}"
Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma

!define NAME "Ovrestal"
!define PROGID "Ovrestal.daxo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ovrestal"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE ; /AllUsers or /CurrentUser
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!if ${ARCH} == x64
    !define MULTIUSER_USE_PROGRAMFILES64
!endif
!include MultiUser.nsh
!include MUI2.nsh
!include x64.nsh

Name "${NAME}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "FileDescription" "${NAME} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Ovrestal developers"
VIAddVersionKey "LegalCopyright" "Copyright (c) 2026 Ovrestal developers, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

; The 64-bit program's keys live in the 64-bit view of the registry.
!macro RegistryView
    !if ${ARCH} == x64
        SetRegView 64
    !endif
!macroend

Function .onInit
    !insertmacro RegistryView
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    !insertmacro RegistryView
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

; SHCTX is HKLM for the machine, HKCU for the user, as MultiUser chose.
Section "Ovrestal"
    SetOutPath "$INSTDIR"
    File "/oname=Ovrestal.exe" "${EXE}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\Ovrestal.exe"

    ; .daxo files: a ProgID with the program's icon and an Open verb passing the name.
    WriteRegStr SHCTX "Software\Classes\.daxo" "" "${PROGID}"
    WriteRegStr SHCTX "Software\Classes\.daxo\OpenWithProgids" "${PROGID}" ""
    WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "Файл DAXO"
    WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\Ovrestal.exe,0"
    WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" \
        '"$INSTDIR\Ovrestal.exe" "%1"'

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Ovrestal.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
        '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

    ; Explorer shows the new icon and verb at once.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\Ovrestal.exe"
    Delete "$INSTDIR\LICENSE.txt"
    ; The uninstaller runs from a copy of itself, which may start before the original has
    ; ended: the original is tried again for a few seconds until it can go.
    ${For} $1 1 50
        ClearErrors
        Delete "$INSTDIR\Uninstall.exe"
        ${IfNot} ${Errors}
            ${Break}
        ${EndIf}
        Sleep 100
    ${Next}
    RMDir "$INSTDIR"
    ; The user's folder of programs, when the install made it and nothing else is in it.
    ${If} $MultiUser.InstallMode == "CurrentUser"
        RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}
    Delete "$SMPROGRAMS\${NAME}.lnk"

    ; .daxo goes back to what it was: our ProgID taken out, the key only if left empty.
    DeleteRegKey SHCTX "Software\Classes\${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.daxo\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty SHCTX "Software\Classes\.daxo\OpenWithProgids"
    ReadRegStr $0 SHCTX "Software\Classes\.daxo" ""
    ${If} $0 == "${PROGID}"
        DeleteRegValue SHCTX "Software\Classes\.daxo" ""
    ${EndIf}
    DeleteRegKey /ifempty SHCTX "Software\Classes\.daxo"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"

    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
