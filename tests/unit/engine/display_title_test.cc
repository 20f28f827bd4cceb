// The title shown for a page without one.
#include "browser/page/display_title.h"

#include <gtest/gtest.h>

namespace qvex_engine {
namespace {

TEST(DisplayTitleTest, UrlsShowAsABrowserTabShowsThem) {
  const struct {
    const char* url;
    const char* shown;
  } kCases[] = {
      {"http://127.0.0.1:8000/page.html", "127.0.0.1:8000/page.html"},  // http:// omitted
      {"http://example.test/", "example.test"},          // bare host: no slash
      {"http://example.test/?q=1", "example.test/?q=1"},  // the slash stays before a query
      {"https://example.test/", "https://example.test"},  // other schemes keep theirs
      {"http://user:secret@example.test/a", "example.test/a"},  // no credentials shown
      {"http://example.test/a%20b.html", "example.test/a b.html"},
      {"file:///home/me/my%20page.html?x=/y#z", "my page.html?x=/y#z"},  // the file's name
      {"about:blank", "about:blank"},
      {"data:text/html,<b>x</b>", "data:text/html,<b>x</b>"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(UrlForDisplay(c.url), c.shown) << c.url;
}

TEST(DisplayTitleTest, OwnTitleFirstAndLongUrlsCutInTheMiddle) {
  EXPECT_EQ(TitleForDisplay("Welcome", "http://example.test/"), "Welcome");
  EXPECT_EQ(TitleForDisplay("", "http://example.test/"), "example.test");
  EXPECT_EQ(TitleForDisplay(nullptr, nullptr), "");
  const std::string long_url = "data:text/plain," + std::string(10000, 'a') + "END";
  const std::string shown = UrlForDisplay(long_url);
  EXPECT_LT(shown.size(), 4200u);
  EXPECT_EQ(shown.compare(0, 16, "data:text/plain,"), 0);
  EXPECT_EQ(shown.substr(shown.size() - 3), "END");
  EXPECT_NE(shown.find("\u2026"), std::string::npos);
}

}  // namespace
}  // namespace qvex_engine
