/*
 * Turns a TtlBundle into the text of three Turtle documents; saving them is left to the caller.
 * The manifest names the plug-in, its UI and each preset, and points to the documents that
 * describe them. PluginTtl describes the ports and the UI, and PresetsTtl gives the values, which
 * it ties to ports by symbol. Both preset listings take their subjects from PresetUri, so the
 * entries in the manifest and in presets.ttl match. Every document starts with the same prefixes,
 * so a vocabulary used anywhere below has to be declared in kPrefixes.
 */
#include "BundleTtl.h"

#include <charconv>
#include <cstdio>

namespace
{
constexpr char kPrefixes[] =
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n\n";

std::string Iri(const std::string& iri) { return "<" + iri + ">"; }

// Escapes quotes and backslashes only, so the text has to be a single line: a Turtle string in
// plain double quotes cannot hold a raw line break.
std::string Quoted(const std::string& text)
{
  std::string out = "\"";
  for (char c : text)
  {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// Shortest text that reads back as the same double, whatever the process locale; always with a
// decimal point, so Turtle reads it as a decimal rather than an integer.
std::string Decimal(double v)
{
  char text[64];
  // The shortest form of a double needs far fewer than 64 characters, so the call cannot run out
  // of room.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
  std::string out(text, r.ptr);
  // 1 comes out as "1" and becomes "1.0", while "0.5" stays. Text with an exponent, such as
  // "1e-05", is left alone, since appending ".0" to it would break the number.
  if (out.find_first_of(".e") == std::string::npos)
    out += ".0";
  return out;
}

// Drops any fraction towards zero, so 2.9 gives "2"; whole-number ports are expected to have whole
// limits and defaults.
std::string Integer(double v) { return std::to_string(static_cast<long long>(v)); }

std::string ControlPortTtl(const TtlControlPort& port, int index)
{
  // One choice serves default, minimum and maximum, so that the three agree in type: a toggled
  // port gets 0 and 1, a continuous one 0.0 and 1.0.
  const auto number = port.enumerated || port.toggled || port.integer ? Integer : Decimal;
  std::string out = std::string("  [\n"
                    "    a lv2:") + (port.output ? "OutputPort" : "InputPort") + " , lv2:ControlPort ;\n"
                    "    lv2:index " + std::to_string(index) + " ;\n"
                    "    lv2:symbol " + Quoted(port.symbol) + " ;\n"
                    "    lv2:name " + Quoted(port.name) + " ;\n"
                    "    lv2:default " + number(port.defaultValue) + " ;\n"
                    "    lv2:minimum " + number(port.minimum) + " ;\n"
                    "    lv2:maximum " + number(port.maximum);
  // The text so far ends without punctuation, so each optional property starts with the semicolon
  // that closes the one before it. Any subset of them therefore gives a well-formed list.
  if (!port.designation.empty())
    out += " ;\n    lv2:designation lv2:" + port.designation;
  if (port.toggled)
    out += " ;\n    lv2:portProperty lv2:toggled";
  if (port.integer)
    out += " ;\n    lv2:portProperty lv2:integer";
  if (port.reportsLatency)
    out += " ;\n    lv2:portProperty lv2:reportsLatency";
  if (port.notAutomatic)
    out += " ;\n    lv2:portProperty pprops:notAutomatic";
  if (port.enumerated)
  {
    out += " ;\n    lv2:portProperty lv2:integer , lv2:enumeration";
    for (size_t i = 0; i < port.scalePoints.size(); ++i)
    {
      const TtlScalePoint& point = port.scalePoints[i];
      // The first point opens the lv2:scalePoint statement and later ones continue it after a
      // comma; without points the predicate is not written at all.
      out += i == 0 ? " ;\n    lv2:scalePoint " : " ,\n      ";
      out += "[ rdfs:label " + Quoted(point.label) + " ; rdf:value " + std::to_string(point.value) + " ]";
    }
  }
  return out + "\n  ]";
}

// The direction is the lv2: class name without its prefix, "InputPort" or "OutputPort".
std::string AudioPortTtl(const TtlAudioPort& port, int index, const char* direction)
{
  return std::string("  [\n    a lv2:AudioPort , lv2:") + direction + " ;\n"
         "    lv2:index " + std::to_string(index) + " ;\n"
         "    lv2:symbol " + Quoted(port.symbol) + " ;\n"
         "    lv2:name " + Quoted(port.name) + "\n  ]";
}
} // namespace

// Each byte other than an ASCII letter or digit becomes its own dash, and runs are not merged: "A
// & B" gives "a---b". Names that differ only in case or punctuation get the same URI, so a
// bundle's preset names must differ in more than that.
std::string PresetUri(const TtlBundle& bundle, const TtlPreset& preset)
{
  std::string slug;
  for (char c : preset.name)
  {
    if (c >= 'A' && c <= 'Z')
      slug += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      slug += c;
    else
      slug += '-';
  }
  return bundle.pluginUri + "#preset-" + slug;
}

std::string ManifestTtl(const TtlBundle& bundle)
{
  std::string out = kPrefixes;
  out += Iri(bundle.pluginUri) + "\n"
         "  a lv2:Plugin ;\n"
         "  lv2:binary " + Iri(bundle.dspBinary) + " ;\n"
         "  rdfs:seeAlso " + Iri(bundle.pluginFile) + " .\n\n";
  out += Iri(bundle.uiUri) + "\n"
         "  a ui:X11UI ;\n"
         "  ui:binary " + Iri(bundle.uiBinary) + " ;\n"
         "  rdfs:seeAlso " + Iri(bundle.pluginFile) + " .\n";
  for (const TtlPreset& preset : bundle.presets)
    out += "\n" + Iri(PresetUri(bundle, preset)) + "\n"
           "  a pset:Preset ;\n"
           "  lv2:appliesTo " + Iri(bundle.pluginUri) + " ;\n"
           "  rdfs:seeAlso <presets.ttl> .\n";
  return out;
}

std::string PluginTtl(const TtlBundle& bundle)
{
  std::string out = kPrefixes;
  out += Iri(bundle.pluginUri) + "\n"
         "  a lv2:Plugin , lv2:SimulatorPlugin ;\n"
         "  doap:name " + Quoted(bundle.name) + " ;\n"
         "  lv2:minorVersion " + std::to_string(bundle.minorVersion) + " ;\n"
         "  lv2:microVersion " + std::to_string(bundle.microVersion) + " ;\n"
         "  lv2:optionalFeature lv2:hardRTCapable ;\n"
         "  ui:ui " + Iri(bundle.uiUri) + " ;\n"
         "  lv2:port\n";
  // One counter runs through all four groups, so the order of the loops fixes the port numbers.
  // With 10 controls, 2 inputs and 2 outputs, the first extra control has index 14; a port added
  // to an earlier group shifts all later ones.
  int index = 0;
  std::vector<std::string> ports;
  for (const TtlControlPort& port : bundle.controls)
    ports.push_back(ControlPortTtl(port, index++));
  for (const TtlAudioPort& port : bundle.inputs)
    ports.push_back(AudioPortTtl(port, index++, "InputPort"));
  for (const TtlAudioPort& port : bundle.outputs)
    ports.push_back(AudioPortTtl(port, index++, "OutputPort"));
  for (const TtlControlPort& port : bundle.extraControls)
    ports.push_back(ControlPortTtl(port, index++));
  // The last port ends the whole plug-in statement with a full stop, so the bundle needs at least
  // one port.
  for (size_t i = 0; i < ports.size(); ++i)
    out += ports[i] + (i + 1 < ports.size() ? " ,\n" : " .\n");

  // The panel opens inside the host's window at one of its sizes (the host's scale factor picks
  // it), which the user does not drag; it is driven by the host's idle calls and talks to the
  // plug-in through its ports only.
  out += "\n" + Iri(bundle.uiUri) + "\n"
         "  a ui:X11UI ;\n"
         "  lv2:requiredFeature ui:parent , ui:idleInterface ;\n"
         "  lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , opts:options , urid:map ;\n"
         "  opts:supportedOption ui:scaleFactor ;\n"
         "  lv2:extensionData ui:idleInterface .\n";
  return out;
}

std::string PresetsTtl(const TtlBundle& bundle)
{
  std::string out = kPrefixes;
  for (const TtlPreset& preset : bundle.presets)
  {
    out += Iri(PresetUri(bundle, preset)) + "\n"
           "  a pset:Preset ;\n"
           "  lv2:appliesTo " + Iri(bundle.pluginUri) + " ;\n"
           "  rdfs:label " + Quoted(preset.name) + " ;\n"
           "  lv2:port";
    // Values pair with controls by position and stop at the shorter list. The extra controls are
    // not visited, so no preset carries a value for them.
    for (size_t i = 0; i < bundle.controls.size() && i < preset.values.size(); ++i)
    {
      const TtlControlPort& port = bundle.controls[i];
      // Values are written as decimals even for whole-number ports, so 2 appears as 2.0.
      out += std::string(i == 0 ? "\n" : " ,\n") + "    [ lv2:symbol " + Quoted(port.symbol) +
             " ; pset:value " + Decimal(preset.values[i]) + " ]";
    }
    out += " .\n\n";
  }
  return out;
}
