/*
 * Checks the choice of display controller and the identity text against fake PCI devices. The
 * find_display() tests write cards into a temporary root and pass the directory's path inside it,
 * so the machine's own hardware plays no part. The identity test needs no files and compares texts
 * built from PciDisplay values directly.
 */
#include "display.h"
#include "pci_fixture.h"
#include "temp_root.h"

#include <gtest/gtest.h>

namespace devprober {
namespace {

using namespace test;

const char *const kPciDir = "/sys/bus/pci/devices";

// Takes the card by value, so the shared fixture constant stays as it is and only the returned
// copy has the new class.
PciCard with_class(PciCard card, const std::string &pci_class)
{
    card.pci_class = pci_class;
    return card;
}

PciCard with_vendor(PciCard card, const std::string &vendor)
{
    card.vendor = vendor;
    return card;
}

TEST(FindDisplay, ReadsTheControllersIds)
{
    TempRoot root;
    add_card(root, kHostBridge);
    add_card(root, kGeForce2Mx);
    auto display = find_display(root.path(kPciDir));
    ASSERT_TRUE(display);
    EXPECT_EQ(display->address, "0000:01:00.0");
    EXPECT_EQ(display->vendor, 0x10de);
    EXPECT_EQ(display->device, 0x0110);
    EXPECT_EQ(display->subsystem_vendor, 0x1043);
    EXPECT_EQ(display->subsystem_device, 0x4021);
    EXPECT_EQ(display->revision, 0xb2);
    EXPECT_TRUE(display->boot_vga);
}

TEST(FindDisplay, PrefersTheBootControllerElseTheFirstByAddress)
{
    // An empty expected value means that no controller may be found.
    struct Case {
        const char *what;
        std::vector<PciCard> cards;
        std::optional<std::string> expected;
    } cases[] = {
        {"boot controller in the later slot",
         {in_slot(kTnt2, "0000:00:02.0", "0"), in_slot(kGeForce2Mx, "0000:02:00.0", "1")},
         "0000:02:00.0"},
        {"no boot_vga attribute anywhere",
         {in_slot(kGeForce2Mx, "0000:02:00.0", ""), in_slot(kTnt2, "0000:00:02.0", "")},
         "0000:00:02.0"},
        {"a 3D controller (class 0x0302) counts as display",
         {kHostBridge, with_class(in_slot(kGeForce2Mx, "0000:03:00.0", ""), "0x030200")},
         "0000:03:00.0"},
        {"no display controller", {kHostBridge}, std::nullopt},
        {"unreadable ids are passed over",
         {with_vendor(kGeForce2Mx, "garbage")},
         std::nullopt},
    };
    for (const Case &c : cases) {
        TempRoot root;
        root.make_dir(kPciDir);
        for (const PciCard &card : c.cards)
            add_card(root, card);
        auto display = find_display(root.path(kPciDir));
        // The address is wrapped in an optional so that "nothing found" and a wrong address are
        // both caught by one comparison.
        EXPECT_EQ(display ? std::optional(display->address) : std::nullopt, c.expected) << c.what;
    }
}

TEST(DisplayIdentity, ChangesWithTheCardAndTheSlotOnly)
{
    PciDisplay card{"0000:01:00.0", 0x10de, 0x0110, 0x1043, 0x4021, 0xb2, true};
    PciDisplay same = card;
    // Which controller the machine boots with isn't part of the identity, so this copy must give
    // the same text, while a change of slot or of revision alone must not.
    same.boot_vga = false;
    PciDisplay other_slot = card;
    other_slot.address = "0000:02:00.0";
    PciDisplay other_revision = card;
    other_revision.revision = 0xb1;
    EXPECT_EQ(display_identity(card), display_identity(same));
    EXPECT_NE(display_identity(card), display_identity(other_slot));
    EXPECT_NE(display_identity(card), display_identity(other_revision));
}

} // namespace
} // namespace devprober
