// What poppler's tools read back from a PDF file: the words with their boxes (pdftotext -bbox)
// and the document's information (pdfinfo); and what a second reader (pypdf) says of the file.
// Shared by the tests of everything that prints.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/printing/command_output.h"

namespace printingtest {

struct PdfWord {
  int page = 0;  // 1-based
  std::string text;
  double xMin, yMin, xMax, yMax;  // points from the page's top-left corner
};

// Every word of every page with its box.
inline std::vector<PdfWord> pdfWords(const std::string& pdf) {
  std::vector<PdfWord> out;
  const std::string html = commandOutput("pdftotext -bbox '" + pdf + "' -");
  const std::regex item(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  int page = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[0].str() == "<page ") {
      ++page;
      continue;
    }
    out.push_back(PdfWord{page, m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return out;
}

// One line of pdfinfo ("Pages", "Title", "Page size"), without its label.
inline std::string pdfInfo(const std::string& pdf, const std::string& key) {
  std::istringstream lines(commandOutput("pdfinfo '" + pdf + "'"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + ":", 0) == 0) {
      std::string value = line.substr(key.size() + 1);
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
  }
  return {};
}

// What a second, strict reader (pypdf) makes of the file: "pages N" and then each warning or
// error it gives while reading the cross-reference sections, every page and the drawings its
// contents call (nothing more for a sound file).
inline std::string strictReading(const std::string& pdf) {
  return commandOutput("/usr/bin/python3 - '" + pdf + "' 2>&1 <<'EOF'\n"
                       "import logging, sys, warnings\n"
                       "warnings.simplefilter('always')\n"
                       "logging.basicConfig(stream=sys.stdout, format='%(levelname)s %(message)s')\n"
                       "import pypdf\n"
                       "try:\n"
                       "    reader = pypdf.PdfReader(sys.argv[1], strict=True)\n"
                       "    print('pages', len(reader.pages))\n"
                       "    for page in reader.pages:\n"
                       "        page.extract_text()\n"
                       "        xobjects = page['/Resources'].get_object().get('/XObject', {})\n"
                       "        for name in xobjects:\n"
                       "            xobjects[name].get_object().get_data()\n"
                       "except Exception as error:\n"
                       "    print('ERROR', type(error).__name__, error)\n"
                       "EOF\n");
}

}  // namespace printingtest
