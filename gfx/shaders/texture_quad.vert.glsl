#version 330 core

// x, y in normalised device coordinates, then texture u, v.
layout(location = 0) in vec4 aPositionTexCoord;
layout(location = 1) in vec4 aColor;

uniform float uNDCNearClip;

out vec2 vTexCoord;
out vec4 vColor;

void main() {
    gl_Position = vec4(aPositionTexCoord.xy, uNDCNearClip, 1.0);
    vTexCoord = aPositionTexCoord.zw;
    vColor = aColor;
}
