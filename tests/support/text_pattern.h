// Text held to a pattern (POSIX extended regular expressions, from the C library). Not std::regex:
// GCC 12 with the address sanitizer warns of members "used uninitialized" inside libstdc++'s own
// regex automaton (GCC bug 105616) in every file that builds one, which would leave the
// sanitizer build with warnings that are not ours.
#pragma once

#include <regex.h>

#include <string>
#include <vector>

namespace testing_support {

class TextPattern {
 public:
  explicit TextPattern(const std::string& extended) {
    compiled_ = regcomp(&re_, extended.c_str(), REG_EXTENDED) == 0;
  }
  ~TextPattern() {
    if (compiled_) regfree(&re_);
  }
  TextPattern(const TextPattern&) = delete;
  TextPattern& operator=(const TextPattern&) = delete;

  // Whether the pattern matches the whole text.
  static bool FullMatch(const std::string& text, const std::string& extended) {
    const TextPattern whole("^(" + extended + ")$");
    regmatch_t match{};
    return whole.compiled_ && regexec(&whole.re_, text.c_str(), 1, &match, 0) == 0 &&
           match.rm_so == 0 && static_cast<std::size_t>(match.rm_eo) == text.size();
  }

  // Every match from left to right, each as its groups (0: the whole match).
  std::vector<std::vector<std::string>> AllMatches(const std::string& text) const {
    std::vector<std::vector<std::string>> found;
    if (!compiled_) return found;
    std::vector<regmatch_t> groups(re_.re_nsub + 1);
    for (std::size_t at = 0; at < text.size();) {
      const int flags = at > 0 ? REG_NOTBOL : 0;
      if (regexec(&re_, text.c_str() + at, groups.size(), groups.data(), flags) != 0) break;
      std::vector<std::string>& match = found.emplace_back();
      for (const regmatch_t& g : groups) {
        match.push_back(g.rm_so < 0 ? std::string() : text.substr(at + g.rm_so, g.rm_eo - g.rm_so));
      }
      at += groups[0].rm_eo > groups[0].rm_so ? groups[0].rm_eo : groups[0].rm_so + 1;
    }
    return found;
  }

 private:
  regex_t re_{};
  bool compiled_ = false;
};

}  // namespace testing_support
