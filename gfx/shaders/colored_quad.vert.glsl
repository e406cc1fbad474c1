#version 330 core

// Normalised device coordinates.
layout(location = 0) in vec2 aPosition;

uniform float uNDCNearClip;

void main() {
    gl_Position = vec4(aPosition, uNDCNearClip, 1.0);
}
