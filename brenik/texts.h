// The maker's own texts: title notice, contact details, notices, thanks words and remarks.
#pragma once

namespace vorn::brenik_text {

constexpr const char* kTitle = "The Vorn Brenik v1.08f...";
constexpr const char* kTitleNotice = "  (C) 1995-1997 Vorn";

constexpr const char* kAuthor = "Vorn, maker of small console tools";
constexpr const char* kAddress = "12 Example Street, 00000 Sampletown";
constexpr const char* kCountry = "Nowhereland";
constexpr const char* kPhone = "Tel. +00 000 000 000";
constexpr const char* kEmail = "vorn@example.com";

constexpr const char* kDistribution = "Free to copy and pass on, unchanged.";
constexpr const char* kThanks = "Thanks!";

// Written straight after kTitle on the same row of the credits panel, so the two leading blanks
// are what parts them.
constexpr const char* kCredit = "  by Vorn, Sampletown 1995-1997";
// The trailing blank parts this from kCreditNotice2, which follows on the same row in another
// colour.
constexpr const char* kCreditNotice1 = "Free to copy. ";
constexpr const char* kCreditNotice2 = "Please pass it on.";
constexpr const char* kCreditThanks = "Thank you!";

// Shown in about one run in ten, between "By the Way, " and "Bye...", hence the small first letter
// and the closing blank.
constexpr const char* kClosingRemark = "a fast disk is no excuse for no backup. ";

}  // namespace vorn::brenik_text
