// The resources of a built sondrel.exe read back: manifest, icon group,
// version resource, and the window's texts in Windows-1252.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "frontend/resources/maker.h"
#include "tests/frontend_wine/cases.h"
#include "tests/frontend_wine/checks.h"
#include "tests/frontend_wine/version_resource.h"
#include "tests/frontend_wine/window_probe.h"

namespace {

struct TResource {
  const uint8_t* Bytes = nullptr;
  DWORD Size = 0;
};

TResource FindIn(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  HRSRC found = FindResourceExA(module, type, name, language);
  if (!found)
    return {};
  HGLOBAL loaded = LoadResource(module, found);
  return {static_cast<const uint8_t*>(LockResource(loaded)), SizeofResource(module, found)};
}

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR data) {
  reinterpret_cast<std::vector<WORD>*>(data)->push_back(language);
  return TRUE;
}

std::vector<WORD> Languages(HMODULE module, LPCSTR type, LPCSTR name) {
  std::vector<WORD> languages;
  EnumResourceLanguagesA(module, type, name, AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

const char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
    "  <assemblyIdentity\n"
    "    type=\"win32\"\n"
    "    name=\"Sondrel.Application\"\n"
    "    version=\"1.0.0.0\"\n"
    "    processorArchitecture=\"*\"/>\n"
    "  <dependency>\n"
    "    <dependentAssembly>\n"
    "      <assemblyIdentity\n"
    "        type=\"win32\"\n"
    "        name=\"Microsoft.Windows.Common-Controls\"\n"
    "        version=\"6.0.0.0\"\n"
    "        publicKeyToken=\"6595b64144ccf1df\"\n"
    "        language=\"*\"\n"
    "        processorArchitecture=\"*\"/>\n"
    "    </dependentAssembly>\n"
    "  </dependency>\n"
    "</assembly>\n";

std::wstring Wide(const char* text) {
  std::wstring out;
  for (const char* p = text; *p; ++p)
    out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

void CheckResources(const std::string& exe) {
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  Check(module != nullptr, exe + ": opens as a data file");
  if (!module)
    return;
  constexpr WORD kPortuguese = 0x0816;

  // The manifest: type 24, id 1, neutral, the exact text.
  std::vector<WORD> manifestLanguages =
      Languages(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
  CheckEqual(manifestLanguages.size() == 1 && manifestLanguages[0] == 0, true,
             exe + ": one manifest, type 24 id 1, language neutral");
  TResource manifest = FindIn(module, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), 0);
  Check(manifest.Bytes &&
            std::string(reinterpret_cast<const char*>(manifest.Bytes), manifest.Size) == kManifest,
        exe + ": the manifest's text, nothing more");

  // The icon group: four 32-bit images, 128, 48, 32 and 16, each a bitmap with its mask.
  std::vector<WORD> iconLanguages = Languages(module, RT_GROUP_ICON, "MAINICON");
  CheckEqual(iconLanguages.size() == 1 && iconLanguages[0] == kPortuguese, true,
             exe + ": icon group MAINICON in Portuguese (Portugal)");
  TResource group = FindIn(module, RT_GROUP_ICON, "MAINICON", kPortuguese);
  Check(group.Bytes && group.Size >= 6 && U16(group.Bytes + 4) == 4, exe + ": four icon images");
  const int kSizes[] = {128, 48, 32, 16};
  for (int i = 0; group.Bytes && i < 4 && group.Size >= 6u + 14u * (i + 1); ++i) {
    const uint8_t* entry = group.Bytes + 6 + 14 * i;
    int size = kSizes[i];
    std::string label = exe + ": icon image " + std::to_string(size);
    CheckEqual(static_cast<int>(entry[0]), size, label + " width");
    CheckEqual(static_cast<int>(entry[1]), size, label + " height");
    CheckEqual(U16(entry + 6), 32, label + " bits per pixel");
    WORD id = U16(entry + 12);
    TResource image = FindIn(module, RT_ICON, MAKEINTRESOURCEA(id), kPortuguese);
    Check(image.Bytes != nullptr, label + " in Portuguese (Portugal)");
    if (!image.Bytes)
      continue;
    Check(
        image.Size >= 8 && std::string(reinterpret_cast<const char*>(image.Bytes) + 1, 3) != "PNG",
        label + " is no PNG");
    size_t maskBytes = static_cast<size_t>((size + 31) / 32 * 4) * size;
    Check(U32(image.Bytes) == 40 && U32(image.Bytes + 4) == static_cast<uint32_t>(size) &&
              U32(image.Bytes + 8) == static_cast<uint32_t>(2 * size) &&
              U16(image.Bytes + 14) == 32 &&
              image.Size == 40 + static_cast<size_t>(size) * size * 4 + maskBytes,
          label + " is a 32-bit bitmap with its mask");
  }

  // The version resource: the fixed part, one string table, one translation.
  std::vector<WORD> versionLanguages = Languages(module, RT_VERSION, MAKEINTRESOURCEA(1));
  CheckEqual(versionLanguages.size() == 1 && versionLanguages[0] == kPortuguese, true,
             exe + ": version resource in Portuguese (Portugal)");
  TResource version = FindIn(module, RT_VERSION, MAKEINTRESOURCEA(1), kPortuguese);
  Check(version.Bytes != nullptr, exe + ": the version resource is there");
  if (!version.Bytes) {
    FreeLibrary(module);
    return;
  }
  TVersionNode root = ReadVersionNode(version.Bytes, version.Size);
  CheckEqual(Narrow(root.Key), std::string("VS_VERSION_INFO"), exe + ": version root");
  Check(root.ValueBytes == sizeof(VS_FIXEDFILEINFO), exe + ": the fixed part");
  if (root.ValueBytes == sizeof(VS_FIXEDFILEINFO)) {
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, root.Value, sizeof fixed);
    Check(fixed.dwSignature == 0xFEEF04BD, exe + ": fixed part signature");
    Check(fixed.dwFileVersionMS == 0x10000 && fixed.dwFileVersionLS == 0,
          exe + ": file version 1.0.0.0");
    Check(fixed.dwProductVersionMS == 0x10000 && fixed.dwProductVersionLS == 0,
          exe + ": product version 1.0.0.0");
    CheckEqual(fixed.dwFileFlagsMask, 0x3Ful, exe + ": file flags mask");
    CheckEqual(fixed.dwFileFlags, 0ul, exe + ": no file flags");
    CheckEqual(fixed.dwFileOS, 0x4ul, exe + ": operating system");
    CheckEqual(fixed.dwFileType, 1ul, exe + ": file type");
    CheckEqual(fixed.dwFileSubtype, 0ul, exe + ": file subtype");
    Check(fixed.dwFileDateMS == 0 && fixed.dwFileDateLS == 0, exe + ": no date");
  }
  std::vector<std::pair<std::string, std::wstring>> strings;
  std::vector<std::string> tables;
  std::vector<uint32_t> translations;
  for (const TVersionNode& block : root.Children) {
    if (block.Key == L"StringFileInfo") {
      for (const TVersionNode& table : block.Children) {
        tables.push_back(Narrow(table.Key));
        for (const TVersionNode& value : table.Children)
          strings.emplace_back(Narrow(value.Key), value.Text);
      }
    } else if (block.Key == L"VarFileInfo") {
      for (const TVersionNode& var : block.Children) {
        if (var.Key != L"Translation")
          continue;
        for (size_t i = 0; i + 3 < var.ValueBytes; i += 4)
          translations.push_back(U32(var.Value + i));
      }
    }
  }
  CheckEqual(tables.size() == 1 && tables[0] == "081604E4", true,
             exe + ": one string table, 081604E4");
  CheckEqual(translations.size() == 1 && translations[0] == (0x04E4u << 16 | 0x0816u), true,
             exe + ": one translation, 0x0816 with 0x04E4");
  const std::pair<const char*, const char*> kStrings[] = {
      {"CompanyName", SONDREL_MAKER_HOST},
      {"FileDescription", "Sondrel"},
      {"FileVersion", "1.0.0.0"},
      {"InternalName", "SONDREL"},
      {"LegalCopyright", SONDREL_RIGHTS_HOLDER},
      {"LegalTrademarks", SONDREL_MAKER_HOST},
      {"OriginalFilename", ""},
      {"ProductName", "Sondrel"},
      {"ProductVersion", "1.0.0.0"},
      {"Comments", SONDREL_MAKER_HOST},
  };
  CheckEqual(strings.size(), std::size(kStrings), exe + ": number of version strings");
  for (size_t i = 0; i < strings.size() && i < std::size(kStrings); ++i) {
    CheckEqual(strings[i].first, std::string(kStrings[i].first),
               exe + ": version string " + std::to_string(i) + " key");
    Check(strings[i].second == Wide(kStrings[i].second), exe + ": " + kStrings[i].first + " value",
          "got '" + Narrow(strings[i].second) + "'");
  }
  FreeLibrary(module);

  // The window's texts are Windows-1252 bytes in the program, not UTF-8.
  std::ifstream in(exe, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Check(bytes.find("TOOL.exe n\xE3o encontrado, o programa n\xE3o ir\xE1 funcionar.") !=
            std::string::npos,
        exe + ": the message in Windows-1252");
  Check(bytes.find("n\xC3\xA3o") == std::string::npos &&
            bytes.find("ir\xC3\xA1") == std::string::npos,
        exe + ": no UTF-8 text");
}
