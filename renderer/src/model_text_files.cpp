/*
 * Reads single values out of two kinds of block-structured text file. Both readers decode the
 * bytes and build a block tree through parse_tree, then pick named blocks from it and copy the
 * values out, so nothing they return points into the tree.
 */
#include "model_text_files.h"

#include <tarvelo/formats/text_blocks.h>
#include <tarvelo/formats/text_numbers.h>

#include <algorithm>

namespace tarvelo::renderer {

namespace {

bool parse_tree(std::string_view bytes, formats::TextBlock& root) {
    const std::optional<std::string> text = formats::read_text_utf8(bytes, nullptr);
    if (!text) return false;
    formats::parse_text_blocks(*text, root);
    return true;
}

// The block itself when it has the name, else the first such block inside it, depth first.
const formats::TextBlock* find_depth_first(const formats::TextBlock& block, std::string_view name) {
    // Children go onto the stack in reverse, so the first child comes off first and the search
    // keeps the file's order. The result points into the tree and lives as long as it does.
    std::vector<const formats::TextBlock*> stack{&block};
    while (!stack.empty()) {
        const formats::TextBlock* at = stack.back();
        stack.pop_back();
        if (at->name == name) return at;
        for (auto it = at->children.rbegin(); it != at->children.rend(); ++it) stack.push_back(&*it);
    }
    return nullptr;
}

}  // namespace

std::optional<int32_t> read_alternative_texture(const core::Vfs& vfs, const core::VirtualPath& descriptor) {
    if (!vfs.exists(descriptor)) return std::nullopt;
    const std::optional<std::string> bytes = vfs.read(descriptor);
    formats::TextBlock root;
    if (!bytes || !parse_tree(*bytes, root)) return std::nullopt;
    const formats::TextBlock* shape = root.find_child("shape");
    if (!shape) return std::nullopt;
    const formats::TextBlock* value = shape->find_child("esd_alternative_texture");
    // A shape block without the value counts as 0, unlike the empty result for a descriptor that
    // could not be read.
    if (!value) return 0;
    return std::max(formats::saturate_to_i32(value->number(0, 0.0)), 0);
}

// Bytes that cannot be decoded, or a tree without a repaint block, give an empty RepaintFile
// rather than an error.
RepaintFile parse_repaint_text(std::string_view bytes) {
    RepaintFile repaint;
    formats::TextBlock root;
    if (!parse_tree(bytes, root)) return repaint;
    const formats::TextBlock* block = nullptr;
    for (const formats::TextBlock& top : root.children)
        if ((block = find_depth_first(top, "repaint"))) break;
    if (!block) return repaint;
    repaint.shape = block->child_text("shape");
    repaint.shape_description = block->child_text("shapedescription");
    // Entries with fewer than two values are skipped; values past the second are ignored.
    for (const formats::TextBlock& child : block->children)
        if (child.name == "texturereplace" && child.values.size() >= 2)
            repaint.texture_replacements.push_back({child.values[0], child.values[1]});
    return repaint;
}

}  // namespace tarvelo::renderer
