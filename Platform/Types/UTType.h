#pragma once
// Uniform type identifiers ("public.mpeg-4") and the registry that maps file-name extensions to them.
//
// Linux has no system-wide type registry, so the registry is a fixed table: the generic types, the
// media formats the player opens, JSON, plain text and M3U playlists. An extension the table does not
// know gets a dynamic type of its own, as an unregistered extension does on systems with a registry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class UTType {
 public:
  // A declared type of the table, looked up without regard to letter case; nullopt for anything else.
  static std::optional<UTType> fromIdentifier(std::string_view identifier);
  // The declared type that lists the extension (any letter case, without a dot) and conforms to the
  // supertype; otherwise a dynamic type for that extension conforming to the supertype. nullopt for an
  // empty extension.
  static std::optional<UTType> fromFilenameExtension(std::string_view extension, const UTType& supertype);
  // As above, conforming to data().
  static std::optional<UTType> fromFilenameExtension(std::string_view extension);

  const std::string& identifier() const { return identifier_; }
  bool isDeclared() const { return declared_; }
  bool isDynamic() const { return !declared_; }
  // Reflexive and transitive over the declared parents; a dynamic type conforms to its supertype's chain.
  bool conforms(const UTType& other) const;
  // The first extension the table lists for a declared type; the extension of a dynamic type.
  std::optional<std::string> preferredFilenameExtension() const;
  // Every extension the table lists for a declared identifier (preferred first), or the extension a
  // dynamic identifier was made for; empty for anything else. Desktops that key their associations by
  // file type find the type's files through these.
  static std::vector<std::string> filenameExtensions(std::string_view identifier);

  static const UTType& item();
  static const UTType& content();
  static const UTType& data();
  static const UTType& text();
  static const UTType& plainText();
  static const UTType& json();
  static const UTType& audiovisualContent();
  static const UTType& movie();
  static const UTType& video();
  static const UTType& audio();
  static const UTType& mpeg4Movie();
  static const UTType& quickTimeMovie();
  static const UTType& mp3();

  friend bool operator==(const UTType& a, const UTType& b) { return a.identifier_ == b.identifier_; }

 private:
  UTType(std::string identifier, bool declared, std::vector<std::string> supertypes, std::string dynamicExtension);
  static UTType declaredType(std::string_view identifier);

  std::string identifier_;
  bool declared_;
  // Declared types: their direct parents. Dynamic types: the one supertype they were made for.
  std::vector<std::string> supertypes_;
  std::string dynamicExtension_;
};

}  // namespace platform
