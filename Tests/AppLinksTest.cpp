/*
 * Checks how LinkRequest::parse turns a link text into an action with an optional profile and
 * path. A table pairs accepted links with the fields they must give, a list holds texts that must
 * give no request at all, and a last test compares requests with each other. An unknown action is
 * still accepted and means open, while a wrong scheme or a broken percent escape refuses the whole
 * link.
 */
#include "automation/AppLinks.h"

#include <gtest/gtest.h>

using namespace sorv;
using Action = LinkRequest::Action;

namespace {
const std::optional<std::string> none;
// Even an empty text gives a present value here, which does not equal `none`.
std::optional<std::string> some(const char* s) {
    return std::string(s);
}
} // namespace

// The action is read from the host, whatever its case: "preview" and "tidy" both give preview, and
// anything else gives open. That is why "sorvanefiles:preview", which has no host, opens but still
// keeps its profile. User name, port, further path and fragment change nothing.
TEST(AppLinksTest, ReadsTheActionAndTheTwoValues) {
    struct Case {
        const char* url;
        Action action;
        std::optional<std::string> profile, path;
    } cases[] = {
        {"sorvanefiles://preview?profile=Downloads", Action::preview, some("Downloads"), none},
        {"SORVANEFILES://PREVIEW", Action::preview, none, none},
        {"SorvaneFiles://Tidy?path=~/Desktop", Action::preview, none, some("~/Desktop")},
        {"sorvanefiles://open?profile=X", Action::open, some("X"), none},
        {"sorvanefiles://whatever", Action::open, none, none},
        {"sorvanefiles:", Action::open, none, none},
        {"sorvanefiles:preview?profile=X", Action::open, some("X"), none}, // no host
        {"sorvanefiles:///?profile=X", Action::open, some("X"), none},
        {"sorvanefiles://preview/extra/path?profile=X#frag", Action::preview, some("X"), none},
        {"sorvanefiles://user@preview:99?profile=X", Action::preview, some("X"), none},
        // first item of a name counts, also when it is empty
        {"sorvanefiles://preview?profile=A&profile=B", Action::preview, some("A"), none},
        {"sorvanefiles://preview?profile=&profile=B", Action::preview, none, none},
        {"sorvanefiles://preview?profile&profile=B", Action::preview, none, none},
        // both kept; the app decides which counts
        {"sorvanefiles://preview?path=/tmp/a&profile=P", Action::preview, some("P"), some("/tmp/a")},
        // decoded, "+" stays a plus, the tilde stays unexpanded
        {"sorvanefiles://preview?path=~/My%20Files/a+b", Action::preview, none, some("~/My Files/a+b")},
        {"sorvanefiles://preview?pa%74h=%2Ftmp%2Fx", Action::preview, none, some("/tmp/x")},
        {"sorvanefiles://preview?path=caf%C3%A9", Action::preview, none, some("café")},
        {"sorvanefiles://preview?other=1&&path=/p", Action::preview, none, some("/p")},
        // a value no folder name can hold counts as absent
        {"sorvanefiles://preview?path=/tmp%00/etc", Action::preview, none, none},
        {"sorvanefiles://preview?path=%FF", Action::preview, none, none},
    };
    for (const auto& c : cases) {
        auto r = LinkRequest::parse(c.url);
        // Stops at the first refused link, because the lines below read through the optional.
        ASSERT_TRUE(r) << c.url;
        EXPECT_EQ(r->action, c.action) << c.url;
        EXPECT_EQ(r->profile, c.profile) << c.url;
        EXPECT_EQ(r->path, c.path) << c.url;
    }
}

// The scheme must match as a whole, so one letter less or more is refused. "%zz" and "%4" are no
// complete escapes and refuse the link, unlike "%FF" and "%00" above, which decode to bytes and
// only lose their value.
TEST(AppLinksTest, RefusesTextsThatAreNotLinksOfTheApp) {
    for (const char* url : {"", "preview?profile=X", "https://preview?profile=X", "sorvanefile://preview",
                            "sorvanefilesx://preview", "x-sorvanefiles://preview", ":sorvanefiles",
                            "sorvanefiles://preview?path=%zz", "sorvanefiles://preview?path=%4"}) {
        EXPECT_FALSE(LinkRequest::parse(url)) << url;
    }
}

TEST(AppLinksTest, EqualityCoversEveryField) {
    LinkRequest a{Action::preview, "P", "/x"};
    EXPECT_EQ(a, (LinkRequest{Action::preview, "P", "/x"}));
    EXPECT_NE(a, (LinkRequest{Action::preview, std::nullopt, "/x"}));
    EXPECT_NE(a, (LinkRequest{Action::open, "P", "/x"}));
    // Compares the optional with a plain request, so a refused link would fail here too. It also
    // shows that "tidy" leaves no trace in the result.
    EXPECT_EQ(LinkRequest::parse("sorvanefiles://tidy?profile=P&path=/x"), a);
}
