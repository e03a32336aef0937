/*
 * Drives a ViewInteractionSession the way a window would, with clicks, keys, composed text, wheel
 * steps and focus changes, and reads back the model, the selection, the pasteboard and the
 * laid-out tree. An edit goes from the session through a field's binding into Form, and the
 * content closure then builds a new view from that state, so focus, caret and scroll offsets have
 * to live outside the views. Fixed metrics make pointer positions computable: 5 points a character
 * at 10 pt. Tooltip time comes from a manual scheduler, so no test waits.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ManualDelayedScheduler.h"
#include "Platform/UI/ViewInteractionSession.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

// A small form as a view model would build it: two fields bound to its state, a secure one, a button.
struct Form {
  std::string name;
  std::string secret;
  int saved = 0;
  // Raised by the name field's onSubmit alone; the secure field has no submit action.
  int submitted = 0;
  // Read when body() runs, so a test that changes it must also ask the session to rebuild.
  bool saveEnabled = true;

  // The bindings and actions capture this, so the Form must outlive the views and stay at its
  // address. With fields 18 tall and gaps of 10, the name field covers y 0 to 18, the key field 28
  // to 46 and the button starts at 56. The fixed 300 x 100 frame leaves its lower right corner
  // empty for clicks that should hit nothing.
  View body() {
    return VStack({TextField("Name", {[this] { return name; }, [this](const std::string& v) { name = v; }})
                       .onSubmit([this] { ++submitted; })
                       .frame(200, 18),
                   SecureField("Key", {[this] { return secret; }, [this](const std::string& v) { secret = v; }})
                       .frame(200, 18),
                   Button(Text("Save"), [this] { ++saved; }).disabled(!saveEnabled)},
                  10, HorizontalAlignment::leading)
        .font(ViewFont::system(10))
        .frame(300, 100, Alignment::topLeading());
  }
};

class ViewInteractionSessionTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // A closure is handed over, not a finished view, so the session can ask for the form again
    // after its state changes.
    session.setContent([this] { return form.body(); });
    session.setSize({300, 100});
  }
  // A missing node is recorded as a failure and gives the origin, so the test goes on instead of
  // dereferencing null.
  Point centre(const LayoutNode* node) {
    EXPECT_NE(node, nullptr);
    return node ? Point{node->frame.midX(), node->frame.midY()} : Point{};
  }
  // Secure fields have the same kind as plain ones, so the placeholder tells them apart. The
  // pointer belongs to the session's current tree, so tests look fields up again after events that
  // may rebuild it; null means there is no such field.
  const LayoutNode* field(const std::string& placeholder) {
    return ViewQuery::find(session.tree(), [&](const LayoutNode& n) {
      return n.node->kind == ViewKind::textField && n.node->placeholder == placeholder;
    });
  }

  // Members are destroyed in reverse order, so the session, which is given the measurer and the
  // scheduler and whose closures use the form, must stay declared last.
  Form form;
  FixedTextMeasurer measurer;
  std::shared_ptr<InMemoryPasteboard> pasteboard = std::make_shared<InMemoryPasteboard>();
  ManualDelayedScheduler scheduler;
  ViewInteractionSession session{measurer, pasteboard, &scheduler};
};

TEST_F(ViewInteractionSessionTests, AClickFocusesAFieldAndTypingEditsItsBinding) {
  EXPECT_FALSE(session.wantsTextInput());
  session.click(centre(field("Name")));
  ASSERT_TRUE(session.wantsTextInput());
  session.commitText("Ada");
  EXPECT_EQ(form.name, "Ada");
  // The focus and caret outlive the rebuild each keystroke causes.
  session.commitText(" L");
  EXPECT_EQ(form.name, "Ada L");
  session.keyDown("backspace");
  EXPECT_EQ(form.name, "Ada ");
  // The caret goes from 4, after the space, to 3, and the shifted key stretches the selection back
  // to 2. Typing then replaces bytes 2 to 3.
  session.keyDown("left");
  session.keyDown("left", KeyModifier::shift);  // selects the "a"
  session.commitText("X");
  EXPECT_EQ(form.name, "AdX ");
  session.keyDown("home");
  session.keyDown("delete");
  EXPECT_EQ(form.name, "dX ");
}

TEST_F(ViewInteractionSessionTests, EditingKeysWorkByCharacterNeverInsideOne) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<std::string> keys;  // after a click at the end; "+x" commits x
    std::string expected;
  };
  // Offsets are bytes, so the multi-byte letters expose a step of the wrong size: in "a你好" the
  // caret goes 7, 4, 1, and delete then removes three bytes. In "çğü" the shifted step selects
  // bytes 2 to 4. The case with only arrow keys must leave the text as it was, including the last
  // left, pressed when the caret is already at the start.
  const std::vector<Case> cases = {
      {"backspace removes a whole character", "a你好", {"backspace"}, "a你"},
      {"delete after moving left", "a你好", {"left", "left", "delete"}, "a好"},
      {"shift-left selects one character", "çğü", {"left", "left", "left", "right", "left", "left"}, "çğü"},
      {"typing over a selection", "çğü", {"home", "right", "shift+right", "+Ş"}, "çŞü"},
      {"command-left goes home", "abc", {"ctrl+left", "+>"}, ">abc"},
      {"select all and delete", "Ayşe", {"ctrl+a", "delete"}, ""},
      {"control characters are dropped", "", {"+a\tb\nc\x01"}, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.name = c.start;
    // The name was changed directly, not through the binding, so the session has to be told before
    // the field is looked up.
    session.setNeedsRebuild();
    const LayoutNode* name = field("Name");
    // Two points inside the right edge lies well past the text, which puts the caret at its end.
    session.click({name->frame.maxX() - 2, name->frame.midY()});
    for (const std::string& key : c.keys) {
      // The bare plus is tested first; the modifier entries begin with a letter, so they cannot
      // match it. The substr offsets are the lengths of the prefixes.
      if (key.starts_with("+"))
        session.commitText(key.substr(1));
      else if (key.starts_with("shift+"))
        session.keyDown(key.substr(6), KeyModifier::shift);
      else if (key.starts_with("ctrl+"))
        session.keyDown(key.substr(5), KeyModifier::control);
      else
        session.keyDown(key);
    }
    EXPECT_EQ(form.name, c.expected);
    const auto selection = session.selection();
    ASSERT_TRUE(selection);
    // The selection must shrink with the text: once "Ayşe" is deleted the string is empty, and an
    // end other than 0 would point outside it.
    EXPECT_LE(selection->end(), form.name.size());
  }
}

TEST_F(ViewInteractionSessionTests, AClickPlacesTheCaretNearestThePointer) {
  form.name = "abcdef";  // 5 points a character, drawn from 8 points in
  const LayoutNode* name = field("Name");
  // 24 points from the field's edge is one past the boundary after the third character, which is
  // nearer than the fourth boundary at 28.
  session.click({name->frame.minX() + 8 + 5 * 3 + 1, name->frame.midY()});
  ASSERT_TRUE(session.selection());
  EXPECT_EQ(session.selection()->caret, 3u);
  // Dragging selects from there.
  session.pointerDown({name->frame.minX() + 8 + 5, name->frame.midY()});
  session.pointerMoved({name->frame.minX() + 8 + 5 * 4, name->frame.midY()});
  session.pointerUp({name->frame.minX() + 8 + 5 * 4, name->frame.midY()});
  EXPECT_EQ(session.selection()->start(), 1u);
  EXPECT_EQ(session.selection()->end(), 4u);
  session.keyDown("c", KeyModifier::control);
  EXPECT_EQ(pasteboard->data(Pasteboard::plainTextType), "bcd");
}

TEST_F(ViewInteractionSessionTests, CutCopyAndPasteGoThroughThePasteboardButNeverOutOfASecureField) {
  session.click(centre(field("Name")));
  session.commitText("hello");
  session.keyDown("a", KeyModifier::control);
  session.keyDown("x", KeyModifier::control);
  EXPECT_EQ(form.name, "");
  EXPECT_EQ(pasteboard->data(Pasteboard::plainTextType), "hello");
  // Control and super both count as the command key, so the text is pasted twice, the second copy
  // at the caret the first one left.
  session.keyDown("v", KeyModifier::control);
  session.keyDown("v", KeyModifier::super);
  EXPECT_EQ(form.name, "hellohello");

  session.keyDown("tab");
  ASSERT_EQ(session.focusedNode(), field("Key"));
  session.commitText("sk-secret");
  EXPECT_EQ(form.secret, "sk-secret");
  // "hello" is still on the pasteboard from the cut above, so finding it there afterwards shows
  // that neither key wrote the secret. The cut is refused as a whole: the field keeps its text
  // too.
  session.keyDown("a", KeyModifier::control);
  session.keyDown("c", KeyModifier::control);
  session.keyDown("x", KeyModifier::control);
  EXPECT_EQ(pasteboard->data(Pasteboard::plainTextType), "hello");
  EXPECT_EQ(form.secret, "sk-secret");
}

TEST_F(ViewInteractionSessionTests, ReturnSubmitsTabCyclesAndEscapeEndsTheEdit) {
  session.click(centre(field("Name")));
  session.keyDown("return");
  EXPECT_EQ(form.submitted, 1);
  session.keyDown("tab");
  EXPECT_EQ(session.focusedNode(), field("Key"));
  session.keyDown("tab");  // the button is not focusable: back to the first field
  EXPECT_EQ(session.focusedNode(), field("Name"));
  // Going backwards from the first field wraps to the last.
  session.keyDown("tab", KeyModifier::shift);
  EXPECT_EQ(session.focusedNode(), field("Key"));
  session.keyDown("escape");
  EXPECT_EQ(session.focusedNode(), nullptr);
  EXPECT_FALSE(session.wantsTextInput());
}

TEST_F(ViewInteractionSessionTests, AnInputMethodComposesBeforeItCommits) {
  session.click(centre(field("Name")));
  session.commitText("a");
  // The tree's node reads the committed text with the composed letters inserted, while the form's
  // own string is left alone until a commit.
  session.setPreedit("ni", 2);
  EXPECT_EQ(form.name, "a");                               // not in the text until committed
  EXPECT_EQ(field("Name")->node->binding.value(), "ani");  // but drawn in the field
  const auto caret = session.textInputRect();
  ASSERT_TRUE(caret);
  // One committed letter and two composed ones put the caret three characters in, past the 8 point
  // inset.
  EXPECT_DOUBLE_EQ(caret->minX(), field("Name")->frame.minX() + 8 + 5 * 3);
  session.keyDown("backspace");  // the input method's while it composes
  EXPECT_EQ(form.name, "a");
  // The committed text takes the place of the composed letters, so the result holds no "ni".
  session.commitText("你");
  EXPECT_EQ(form.name, "a你");
  EXPECT_EQ(session.preedit(), "");
  session.setPreedit("x", 1);
  // Clearing drops the composed text without committing it.
  session.clearPreedit();
  EXPECT_EQ(field("Name")->node->binding.value(), "a你");
}

TEST_F(ViewInteractionSessionTests, AnEditorPlacesTheCaretOnItsWrappedLinesAndTakesNewLines) {
  std::string text = "hello world again";  // wrapped at 12 characters: "hello world" / "again"
  session.setContent([&] {
    // 76 less 8 on each side leaves 60 points, which is the 12 characters of a line.
    return TextEditor({[&] { return text; }, [&](const std::string& v) { text = v; }})
        .font(ViewFont::system(10))
        .frame(76, 60);
  });
  session.setSize({76, 60});
  const LayoutNode* editor =
      ViewQuery::find(session.tree(), [](const LayoutNode& n) { return n.node->kind == ViewKind::textField; });
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->lines.size(), 2u);
  // Across: the inset of 8, two characters and one point more. Down: the inset of 4, the first
  // line's 10 and half of the second. The second line starts at byte 12, after "hello world " with
  // its space, so column 2 is byte 14.
  session.click({editor->frame.minX() + 8 + 5 * 2 + 1, editor->frame.minY() + 4 + 10 + 5});
  EXPECT_EQ(session.selection()->caret, 14u);  // "ag|ain"
  const auto caret = session.textInputRect();
  ASSERT_TRUE(caret);
  EXPECT_DOUBLE_EQ(caret->minY(), editor->frame.minY() + 4 + 10);
  // Moving up keeps the column, not the offset: column 2 of the first line is byte 2. The shifted
  // move down returns to 14 with 2 as the anchor.
  session.keyDown("up");
  EXPECT_EQ(session.selection()->caret, 2u);  // "he|llo"
  session.keyDown("down", KeyModifier::shift);
  EXPECT_EQ(session.selection()->start(), 2u);
  EXPECT_EQ(session.selection()->end(), 14u);
  // Bytes 2 to 14, "llo world ag", are replaced by the newline.
  session.keyDown("return");  // an editor's Return is a new line, over the selection
  EXPECT_EQ(text, "he\nain");
}

TEST_F(ViewInteractionSessionTests, AButtonKeepsTheFocusWhereItIsAndAPressElsewhereEndsTheEdit) {
  session.click(centre(field("Key")));
  EXPECT_TRUE(session.wantsSecureTextInput());
  session.commitText("sk-1");
  EXPECT_TRUE(session.click(centre(ViewQuery::findButton(session.tree(), "Save"))));
  EXPECT_EQ(form.saved, 1);
  EXPECT_EQ(session.focusedNode(), field("Key"));
  // The caret survived the button press as well as the focus: the new character lands after
  // "sk-1".
  session.commitText("2");
  EXPECT_EQ(form.secret, "sk-12");
  session.click({290, 90});  // nothing there
  EXPECT_EQ(session.focusedNode(), nullptr);
  EXPECT_FALSE(session.wantsSecureTextInput());
}

TEST_F(ViewInteractionSessionTests, APressedButtonShowsItsPressedLookWhileThePointerIsInsideIt) {
  int fired = 0;
  // The style puts the pressed state into an opacity node, where the test can read it from the
  // tree. The content shape makes the whole 40 x 20 label take the pointer, so x 20 and 30 are
  // inside and x 90 is over the spacer.
  const ButtonStyle dimming = [](const View& label, bool pressed) {
    return label.frame(40, 20).contentShape({}).opacity(pressed ? 0.5 : 1);
  };
  session.setContent([&] {
    return HStack({Button(
                       Text("Go"), [&] { ++fired; }, dimming),
                   Spacer()},
                  0);
  });
  session.setSize({100, 20});
  // Searches the session's tree on each call, since a change of pressed state gives the button a
  // new label.
  const auto look = [&] {
    return ViewQuery::find(session.tree(), [](const LayoutNode& n) { return n.node->kind == ViewKind::opacity; })
        ->node->opacity;
  };
  EXPECT_EQ(look(), 1);
  session.pointerDown({20, 10});
  EXPECT_EQ(look(), 0.5);
  session.pointerMoved({90, 10});  // dragged off: the look lets go, the press stays armed
  EXPECT_EQ(look(), 1);
  session.pointerMoved({30, 10});
  EXPECT_EQ(look(), 0.5);
  EXPECT_TRUE(session.pointerUp({30, 10}));
  EXPECT_EQ(look(), 1);
  EXPECT_EQ(fired, 1);
}

TEST_F(ViewInteractionSessionTests, DisabledControlsTakeNoPressAndNoFocus) {
  form.saveEnabled = false;
  session.setNeedsRebuild();
  const LayoutNode* save = ViewQuery::findButton(session.tree(), "Save");
  EXPECT_FALSE(session.click(centre(save)));
  EXPECT_EQ(form.saved, 0);
  form.saveEnabled = true;
  session.setNeedsRebuild();
  // The same click works once the form is enabled and rebuilt, so the earlier refusal came from
  // the disabled state and not from a missed position.
  EXPECT_TRUE(session.click(centre(ViewQuery::findButton(session.tree(), "Save"))));
  EXPECT_EQ(form.saved, 1);
}

TEST_F(ViewInteractionSessionTests, CursorsAndTooltipsFollowThePointer) {
  // The form's own frame is 100 tall, so the hint line sits below it within the 140 of the window.
  session.setContent([this] {
    return VStack({form.body(), Text("Hint").help("More about it")}, 0, HorizontalAlignment::leading);
  });
  session.setSize({300, 140});
  session.pointerMoved(centre(field("Name")));
  EXPECT_EQ(session.cursor(), ViewCursor::iBeam);
  session.pointerMoved(centre(ViewQuery::findButton(session.tree(), "Save")));
  EXPECT_EQ(session.cursor(), ViewCursor::pointingHand);
  const Point hint = centre(ViewQuery::findText(session.tree(), "Hint"));
  session.pointerMoved(hint);
  EXPECT_EQ(session.cursor(), ViewCursor::arrow);
  EXPECT_FALSE(session.tooltip());
  // Moving onto the text only starts the delay; the tooltip appears once the scheduler's clock has
  // been advanced by all of it.
  scheduler.advance(ViewInteractionSession::tooltipDelay);
  ASSERT_TRUE(session.tooltip());
  EXPECT_EQ(session.tooltip()->text, "More about it");
  session.pointerExited();
  EXPECT_FALSE(session.tooltip());
}

TEST_F(ViewInteractionSessionTests, HoverTellsTheNodesTheyAreEnteredAndLeft) {
  std::vector<bool> told;
  session.setContent([&] {
    return HStack({Text("Row").frame(50, 10).onHover([&](bool over) { told.push_back(over); }), Spacer()}, 0);
  });
  session.setSize({100, 10});
  session.pointerMoved({25, 5});  // on the text, centred in its frame
  session.pointerMoved({26, 5});
  session.pointerMoved({90, 5});
  // The step from 25 to 26 stays on the same node and reports nothing, so there is one call for
  // entering and one for leaving.
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(ViewInteractionSessionTests, TheWheelScrollsTheScrollViewUnderThePointerWithinItsContent) {
  std::vector<View> rows;
  for (int i = 0; i < 20; ++i)
    rows.push_back(Text("Row " + std::to_string(i)).font(ViewFont::system(10)).frame(100, 10));
  session.setContent([&] { return Scroll(VStack(rows, 0)).frame(100, 50); });
  session.setSize({100, 50});
  EXPECT_EQ(ViewQuery::findText(session.tree(), "Row 0")->frame.minY(), 0);
  EXPECT_TRUE(session.scroll({50, 25}, 0, 30));
  EXPECT_EQ(ViewQuery::findText(session.tree(), "Row 0")->frame.minY(), -30);
  // Twenty rows of 10 in a viewport of 50 leave 150 to scroll. The offset is held there, which
  // puts the last row's bottom edge on the viewport's. A further step moves nothing and returns
  // false.
  EXPECT_TRUE(session.scroll({50, 25}, 0, 1000));
  EXPECT_EQ(ViewQuery::findText(session.tree(), "Row 19")->frame.maxY(), 50);  // the end, no further
  EXPECT_FALSE(session.scroll({50, 25}, 0, 10));

  // A view model that keeps the scroll view's position has it moved, and it outlives the session's rebuilds.
  auto kept = std::make_shared<ScrollPosition>();
  session.setContent([&] {
    // The node is copied so that the shared position can be set on it. Each rebuild makes a new
    // node but hands over the same position object, so the offset stays.
    ViewNode scroll = *Scroll(VStack(rows, 0)).node();
    scroll.scrollPosition = kept;
    return View(std::move(scroll)).frame(100, 50);
  });
  EXPECT_TRUE(session.scroll({50, 25}, 0, 40));
  EXPECT_EQ(kept->offset, 40);
  // Row 4 starts at 40 in the content, so an offset of 40 brings it to the top.
  EXPECT_EQ(ViewQuery::findText(session.tree(), "Row 4")->frame.minY(), 0);
}

TEST_F(ViewInteractionSessionTests, ContentOutsideAScrollViewportTakesNoHits) {
  int rowTaps = 0, below = 0;
  std::vector<View> rows;
  for (int i = 0; i < 20; ++i)
    rows.push_back(
        Text("Row " + std::to_string(i)).font(ViewFont::system(10)).frame(100, 10).onTap([&] { ++rowTaps; }));
  // The scroll view comes later in the stack and lies on top, so its rows would win the click at y
  // 55 if they were not clipped to the viewport.
  session.setContent([&] {
    // The button lies under the scroll view, where its content runs on below the viewport.
    return ZStack({VStack({Spacer().frame(100, 50), Button(Text("Below"), [&] { ++below; }).frame(100, 10)}, 0),
                   Scroll(VStack(rows, 0)).frame(100, 50)},
                  Alignment::top());
  });
  session.setSize({100, 60});
  EXPECT_TRUE(session.click({50, 55}));  // row 5 lies here, hidden under the viewport's edge
  EXPECT_EQ(below, 1);
  EXPECT_EQ(rowTaps, 0);
}

TEST_F(ViewInteractionSessionTests, DrawingShowsTheCaretAndFocusRingOnlyWhileTheWindowHasFocus) {
  session.click(centre(field("Name")));
  // Counts the pixels that are not fully transparent, on a new context for each call so that
  // nothing from an earlier drawing is counted.
  auto pixels = [&] {
    CairoGraphicsContext context(300, 100);
    session.render(context, 1);
    const GraphicsImage image = context.snapshot();
    int lit = 0;
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x) lit += image.pixel(x, y)[3] > 0;
    return lit;
  };
  const int focused = pixels();
  // Drawing settles the pending redraw, so the flag set by focusOut below is known to come from
  // the focus change.
  EXPECT_FALSE(session.needsRedraw());
  session.focusOut();
  EXPECT_TRUE(session.needsRedraw());
  EXPECT_LT(pixels(), focused);
}

}  // namespace
}  // namespace platform::ui
