; The Windows installer: the 64-bit VST 2 plug-in into the shared VST 2 folder of 64-bit hosts,
; the 32-bit one into that of 32-bit hosts, the VST3 bundle (both widths' modules) into the
; common VST3 folder of each width (each of the three a component the user may leave out), an
; uninstaller and its Add/Remove Programs entry. Built by scripts/make-windows-packages:
;   makensis -DVERSION=x.y.z -DDLL64=... -DDLL86=... -DBUNDLE=... -DREADME=... -DOUTFILE=... Orvanne.nsi
; Run silently with /S; /D=DIR (last on the command line, as NSIS wants it) picks the 64-bit
; folder, /VST32=DIR the 32-bit one.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

!define PRODUCT "Orvanne"
!define VENDOR "Bellwright"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; Steinberg's hosts record the shared VST 2 folder here, in each width's registry view.
!define VST_KEY "Software\VST"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${VENDOR} ${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${VENDOR}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${VENDOR}"

Var Vst32Dir
Var AppDir

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnless64
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install the 64-bit plug-in (Orvanne_x64.dll) into the VST folder of your 64-bit hosts."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "64-bit VST 2 folder"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnless32
!define MUI_DIRECTORYPAGE_VARIABLE $Vst32Dir
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install the 32-bit plug-in (Orvanne_x86.dll) into the VST folder of your 32-bit hosts."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "32-bit VST 2 folder"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "64-bit VST 2 plug-in (Orvanne_x64.dll)" Sec64
  SetOutPath "$INSTDIR"
  File "/oname=Orvanne_x64.dll" "${DLL64}"
  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst64Dll" "$INSTDIR\Orvanne_x64.dll"
SectionEnd

Section "32-bit VST 2 plug-in (Orvanne_x86.dll)" Sec32
  SetOutPath "$Vst32Dir"
  File "/oname=Orvanne_x86.dll" "${DLL86}"
  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst32Dll" "$Vst32Dir\Orvanne_x86.dll"
SectionEnd

; VST3 hosts look in the Common Files folder of their own width, %CommonProgramFiles%\VST3: on a
; 64-bit Windows both get the bundle, whose Contents hold a module for each width.
!macro InstallBundle folder key
  SetOutPath "${folder}\VST3\Orvanne.vst3"
  File /r "${BUNDLE}/*"
  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "${key}" "${folder}\VST3\Orvanne.vst3"
!macroend

Section "VST3 plug-in (Orvanne.vst3)" Sec3
  ${If} ${RunningX64}
    !insertmacro InstallBundle "$COMMONFILES64" "Vst3Bundle64"
    !insertmacro InstallBundle "$COMMONFILES32" "Vst3Bundle32"
  ${Else}
    !insertmacro InstallBundle "$COMMONFILES" "Vst3Bundle32"
  ${EndIf}
SectionEnd

Section "-Uninstaller"
  SetOutPath "$AppDir"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$AppDir\Uninstall.exe"
  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (VST 2 and VST3 plug-in)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$AppDir"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$AppDir\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$AppDir\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$AppDir" "/S=0K" $0 $1 $2
  ${If} ${SectionIsSelected} ${Sec64}
    ${GetSize} "$INSTDIR" "/M=Orvanne_x64.dll /S=0K" $1 $2 $3
    IntOp $0 $0 + $1
  ${EndIf}
  ${If} ${SectionIsSelected} ${Sec32}
    ${GetSize} "$Vst32Dir" "/M=Orvanne_x86.dll /S=0K" $1 $2 $3
    IntOp $0 $0 + $1
  ${EndIf}
  ${If} ${SectionIsSelected} ${Sec3}
    ReadRegStr $4 HKLM "${UNINSTALL_KEY}" "Vst3Bundle32"
    ${GetSize} "$4" "/S=0K" $1 $2 $3
    IntOp $0 $0 + $1
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The shared folder a host of that width scans: what its registry view records, else Steinberg's
; default.
!macro VstFolder view default out
  SetRegView ${view}
  ReadRegStr ${out} HKLM "${VST_KEY}" "VSTPluginsPath"
  ${If} ${out} == ""
    StrCpy ${out} "${default}"
  ${EndIf}
!macroend

Function .onInit
  ${If} ${RunningX64}
    StrCpy $AppDir "$PROGRAMFILES64\${VENDOR}\${PRODUCT}"
    ; /D= has set $INSTDIR already; otherwise the 64-bit hosts' folder.
    ${If} $INSTDIR == ""
      !insertmacro VstFolder 64 "$PROGRAMFILES64\Steinberg\VSTPlugins" $INSTDIR
    ${EndIf}
    !insertmacro VstFolder 32 "$PROGRAMFILES32\Steinberg\VSTPlugins" $Vst32Dir
  ${Else}
    ; A 32-bit Windows runs no 64-bit host.
    StrCpy $AppDir "$PROGRAMFILES\${VENDOR}\${PRODUCT}"
    !insertmacro UnselectSection ${Sec64}
    !insertmacro SetSectionFlag ${Sec64} ${SF_RO}
    !insertmacro VstFolder 32 "$PROGRAMFILES\Steinberg\VSTPlugins" $Vst32Dir
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/VST32=" $1
  ${IfNot} ${Errors}
    StrCpy $Vst32Dir $1
  ${EndIf}
FunctionEnd

Function SkipUnless64
  ${IfNot} ${SectionIsSelected} ${Sec64}
    Abort
  ${EndIf}
FunctionEnd

Function SkipUnless32
  ${IfNot} ${SectionIsSelected} ${Sec32}
    Abort
  ${EndIf}
FunctionEnd

; The bundle's files as the installer wrote them, then its folders when they are empty.
!macro RemoveBundle key
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "${key}"
  ${If} $0 != ""
    Delete "$0\Contents\x86_64-win\Orvanne.vst3"
    Delete "$0\Contents\x86-win\Orvanne.vst3"
    Delete "$0\Contents\Resources\moduleinfo.json"
    RMDir "$0\Contents\x86_64-win"
    RMDir "$0\Contents\x86-win"
    RMDir "$0\Contents\Resources"
    RMDir "$0\Contents"
    RMDir "$0"
  ${EndIf}
!macroend

Section "Uninstall"
  ; Exactly the files this installer recorded; the VST folders themselves are shared.
  SetRegView 64
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Vst64Dll"
  ${If} $0 != ""
    Delete "$0"
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Vst32Dll"
  ${If} $0 != ""
    Delete "$0"
  ${EndIf}
  !insertmacro RemoveBundle "Vst3Bundle64"
  !insertmacro RemoveBundle "Vst3Bundle32"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The vendor folder goes too when nothing else of Bellwright's is in it.
  ${GetParent} "$INSTDIR" $1
  RMDir "$1"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
