// The XML reader of a checker built without pugixml (the web page's module, whose page parses
// XML with the browser's own parser): every XML file gets one entry saying so.
#include "checker/Formats.h"
#include "checker/formats/Readers.h"

namespace checker {

namespace {

constexpr const char* kNoXml = "XML files are not read here";

}  // namespace

Puzzle readXml(std::string_view /*text*/) { throw FormatError(kNoXml); }

namespace formats {

std::vector<Entry> readXmlSet(std::string_view /*text*/) {
  std::vector<Entry> entries(1);
  entries[0].error = kNoXml;
  return entries;
}

}  // namespace formats

}  // namespace checker
