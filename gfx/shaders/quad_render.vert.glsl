#version 330 core

layout(location = 0) in vec2 aPosition;

uniform float uNDCNearClip;
uniform vec2 uTexCoordMultiplier = vec2(1.0, 1.0);

out vec2 vTexCoord;

void main() {
    vTexCoord = (aPosition * 0.5 + 0.5) * uTexCoordMultiplier;
    gl_Position = vec4(aPosition, uNDCNearClip, 1.0);
}
