// Readable texts for identifiers that have no caption of their own: what a
// window shows in place of a property, enumeration value or class name when
// the captions a manager keeps (class infos, aliases, enumeration captions)
// say nothing for it. A person never reads the identifier itself.
#pragma once

#include <string>
#include <string_view>

namespace vq {

// The identifier as words, the first capitalised, the others in lower case
// unless they are abbreviations: "AddLineMode" -> "Add line mode",
// "MainParentIdent" -> "Main parent ident", "GUIDString" -> "GUID string".
// A lower-case prefix of an enumeration value goes ("almJoinLines" -> "Join
// lines", "rsActive" -> "Active"), as does a class's leading "T" before a
// capital with the program's class prefix ("TMaket" -> "Maket",
// "TVQ7MenuItemUsual" -> "Menu item usual", "TvqAddAction" -> "Add
// action"); underscores separate words. Empty stays empty; a text that is
// not one identifier (blanks, signs) stays as it is.
std::string ReadableName(std::string_view identifier);

// Whether text reads as an identifier rather than words: one word without
// blanks that has a lower-case letter followed by a capital, an underscore
// between letters, or a class's "T" before a capitalised word ("AddLineMode",
// "rsActive", "TMaket", "Filter_Restaurant").
bool LooksLikeIdentifier(std::string_view text);

// Captions of the program's own classes that no class info describes (the
// cash-screen components and the parts they are made of, the check-view
// formats): the library that owns a class registers its English caption at
// start-up; windows show it where they would show the class name. Safe for
// concurrent use.
void RegisterClassCaption(std::string_view className, std::string_view caption);
// The translated caption registered for exactly that class (not an
// ancestor's); empty when none is.
std::string RegisteredClassCaption(std::string_view className);

}  // namespace vq
