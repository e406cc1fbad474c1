/*
 * Holds uniform names as constants, so that a program's uniform list and the code that sets its
 * values can refer to one spelling. A mistyped constant fails to compile, whereas a mistyped
 * string literal would not. Each value equals its identifier and has to match the name declared in
 * the GLSL source.
 */
#pragma once

// Uniform names that several depth-of-field programs share, and that the effect's pass routing
// and global uniforms use.
namespace gfx::shader::cinematic_dof {

// The settings come first, up to uPostBlurSmoothing. Programs that share one repeat its starting
// value in their own lists, such as 2.0 for uFarPlaneMaxBlur in BokehBlur and Combiner, so a new
// default has to be entered in each.
inline constexpr const char* uFocusDist = "uFocusDist";
inline constexpr const char* uFocusSampleCoord = "uFocusSampleCoord";
inline constexpr const char* uAutoFocusSpeed = "uAutoFocusSpeed";
inline constexpr const char* uAutoLensControl = "uAutoLensControl";
inline constexpr const char* uFocalLength = "uFocalLength";
inline constexpr const char* uFNumber = "uFNumber";
inline constexpr const char* uBlurQuality = "uBlurQuality";
inline constexpr const char* uBokehBusyFactor = "uBokehBusyFactor";
inline constexpr const char* uFarPlaneMaxBlur = "uFarPlaneMaxBlur";
inline constexpr const char* uNearPlaneMaxBlur = "uNearPlaneMaxBlur";
inline constexpr const char* uHighlightAnamorphicFactor = "uHighlightAnamorphicFactor";
inline constexpr const char* uHighlightAnamorphicSpreadFactor = "uHighlightAnamorphicSpreadFactor";
inline constexpr const char* uHighlightAnamorphicAlignmentFactor = "uHighlightAnamorphicAlignmentFactor";
inline constexpr const char* uHighlightThresholdFarPlane = "uHighlightThresholdFarPlane";
inline constexpr const char* uHighlightGainFarPlane = "uHighlightGainFarPlane";
inline constexpr const char* uHighlightThresholdNearPlane = "uHighlightThresholdNearPlane";
inline constexpr const char* uHighlightGainNearPlane = "uHighlightGainNearPlane";
inline constexpr const char* uPostBlurSmoothing = "uPostBlurSmoothing";

// The names from here on are texture inputs. A name is not tied to a slot: uCoCTexture is slot 0
// in BokehBlur but slot 1 in Combiner.
inline constexpr const char* uPrevFocusTex = "uPrevFocusTex";
inline constexpr const char* uCurFocusTex = "uCurFocusTex";
inline constexpr const char* uCoCTexture = "uCoCTexture";
inline constexpr const char* uCoCBlurTexture = "uCoCBlurTexture";
inline constexpr const char* uCoCOriTexture = "uCoCOriTexture";
inline constexpr const char* uPreBlurTexture = "uPreBlurTexture";
inline constexpr const char* uBokehBlurTexture = "uBokehBlurTexture";
inline constexpr const char* uNearBokehBlurTexture = "uNearBokehBlurTexture";
inline constexpr const char* uTentFilterTexture = "uTentFilterTexture";
inline constexpr const char* uCombinerTexture = "uCombinerTexture";
inline constexpr const char* uPostSmoothing1Texture = "uPostSmoothing1Texture";
inline constexpr const char* uNoiseTexture = "uNoiseTexture";
inline constexpr const char* uTexture = "uTexture";

} // namespace gfx::shader::cinematic_dof
