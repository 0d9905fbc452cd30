// What poppler's tools read back from a PDF file: the words with their boxes (pdftotext -bbox)
// and the document's information (pdfinfo). Shared by the tests of everything that prints.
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

}  // namespace printingtest
