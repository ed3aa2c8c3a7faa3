/*
 * Turns a class definition into the text hosts read: a 32-digit class ID and a JSON module
 * description. The JSON is built by plain appending, so each text value passes through Quoted for
 * its escapes, and the categories pass through CategoryList, which quotes every item in turn.
 * Nothing is kept between calls. A null string comes out as an empty string, or as an empty list
 * for the categories.
 */
#include "vst3/Vst3ModuleInfo.h"

#include <cstdio>

#include "vst3/Vst3Abi.h"

namespace
{
// A JSON string literal of `text`.
std::string Quoted(const char* text)
{
  std::string out = "\"";
  for (const char* c = text ? text : ""; *c; ++c)
  {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall into the
    // control-character branch; they are copied unchanged.
    const unsigned char u = static_cast<unsigned char>(*c);
    if (u == '"' || u == '\\')
      out += '\\';
    if (u < 0x20)
    {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    }
    else
      out += *c;
  }
  return out + "\"";
}

// ["Fx", "Distortion"] from "Fx|Distortion".
std::string CategoryList(const char* categories)
{
  std::string out = "[";
  std::string item;
  for (const char* c = categories ? categories : "";; ++c)
  {
    if (*c && *c != '|')
    {
      item += *c;
      continue;
    }
    // Empty items are dropped, so "Fx||Distortion" still gives two entries. A length above 1 means
    // an item already follows the bracket and a comma is due.
    if (!item.empty())
      out += (out.size() > 1 ? ", " : "") + Quoted(item.c_str());
    item.clear();
    if (!*c)
      break;
  }
  return out + "]";
}
} // namespace

std::string Vst3ClassIdText(const IVST3ClassDef& def)
{
  // Four words of eight digits each, and the terminator.
  char text[33];
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(def.classIdWords[0]),
                static_cast<unsigned>(def.classIdWords[1]), static_cast<unsigned>(def.classIdWords[2]),
                static_cast<unsigned>(def.classIdWords[3]));
  return text;
}

std::string Vst3ModuleInfoJson(const char* moduleName, const IVST3ClassDef& def)
{
  std::string j;
  j += "{\n";
  j += "  \"Name\": " + Quoted(moduleName) + ",\n";
  j += "  \"Version\": " + Quoted(def.version) + ",\n";
  j += "  \"Factory Info\": {\n";
  j += "    \"Vendor\": " + Quoted(def.vendor) + ",\n";
  j += "    \"URL\": \"\",\n";
  j += "    \"E-Mail\": \"\",\n";
  j += "    \"Flags\": {\n";
  j += "      \"Unicode\": true,\n";
  j += "      \"Classes Discardable\": false,\n";
  j += "      \"Component Non Discardable\": false\n";
  j += "    }\n";
  j += "  },\n";
  j += "  \"Compatibility\": [],\n";
  j += "  \"Classes\": [\n";
  j += "    {\n";
  j += "      \"CID\": " + Quoted(Vst3ClassIdText(def).c_str()) + ",\n";
  j += "      \"Category\": " + Quoted(kVst3AudioEffectClass) + ",\n";
  j += "      \"Name\": " + Quoted(def.name) + ",\n";
  j += "      \"Vendor\": " + Quoted(def.vendor) + ",\n";
  j += "      \"Version\": " + Quoted(def.version) + ",\n";
  j += "      \"SDKVersion\": " + Quoted(kVst3InterfaceVersion) + ",\n";
  j += "      \"Sub Categories\": " + CategoryList(def.subCategories) + ",\n";
  j += "      \"Class Flags\": 0,\n";
  j += "      \"Cardinality\": " + std::to_string(Vst3ClassInfo::kManyInstances) + ",\n";
  j += "      \"Snapshots\": []\n";
  j += "    }\n";
  j += "  ]\n";
  j += "}\n";
  return j;
}
