#version 460

out float oFocus;

uniform sampler2D uCurFocusTex;

void main() {
    oFocus = texelFetch(uCurFocusTex, ivec2(0, 0), 0).r;
}
